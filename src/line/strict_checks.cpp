/*
 * Picks at most one strict finding for a line, from its decoded form and the finding noted in the
 * shared state, and maps a finding to its rule bit.
 */
#include "line/strict_checks.h"

#include "common/chars.h"
#include "cpu6502/tables.h"
#include "line/line_processor.h"
#include "line/run_state.h"

uint8_t StrictRuleOf(ErrorCode finding) {
  if (finding == ERR_BYTE_RANGE || finding == ERR_WORD_RANGE) return STRICT_RANGE;
  if (finding == ERR_TRAILING_TEXT) return STRICT_TRAILING;
  // ERR_NONE would end here too, so the caller needs a real finding.
  return STRICT_LABEL;
}

ErrorCode CheckStrictRules(AssemblyState& state, const PassLine& passLine) {
  const char* text = passLine.text;
  const DecodedLine line = DecodedFormOf(state, passLine);
  // Either option turns a rule on; the result does not tell which one asked.
  const uint8_t rules = state.shared.options.strictRules | state.shared.options.warnRules;
  if ((rules & STRICT_LABEL) != 0 && line.labelId >= 0) {
    if (LabelLength(text) == 3 && LookUpMnemonic(text).row >= 0) return ERR_MNEMONIC_LABEL;
  }
  if (state.shared.strictFinding != ERR_NONE) return static_cast<ErrorCode>(state.shared.strictFinding);
  if ((rules & STRICT_TRAILING) != 0 && line.plan.trailing) return ERR_TRAILING_TEXT;
  return ERR_NONE;
}
