// The record of an assembly run: the state its modules share and each module's part of it.
#pragma once

#include "common/state.h"
#include "cpu6502/encoder.h"
#include "expr/lexer.h"
#include "line/program.h"
#include "objout/object_file.h"
#include "reports/listing.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"

struct AssemblyState {
  // First, so that it goes last: the run's memory blocks in it outlive every
  // buffer of the parts that lies in them.
  SharedState shared;
  SymbolTable symbols;
  AnonymousLabelTable anonymous;
  ExprState expr;
  DecodedProgram program;
  OpcodeUsage usage;
  ObjectOutput object;
  ListingPages pages;
};

// What evaluating an expression of the state's run reads and changes.
inline Evaluation EvaluationOf(AssemblyState& state) { return Evaluation{state.shared, state.symbols, state.expr}; }
