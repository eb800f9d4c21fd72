#!/usr/bin/env bash
# Gathers the sources of the test fixtures and of examples/ into fuzz inputs in
# fuzz/corpus/ (beside the committed seed-* files). An input is the main source,
# then each included file after a line "#--FILE--"; include names are rewritten
# to INC1.INC and INC2.INC, the names the fuzz target gives those files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/fuzz/corpus"
mkdir -p "$out"
rm -f "$out"/fixture-* "$out"/example-*

# make_input NAME MAIN [INCLUDED...]: writes one input from a source tree.
make_input() {
  local name="$1" main="$2"
  shift 2
  local script="" n=1 f base
  for f in "$@"; do
    [ "$n" -le 2 ] || break
    base="$(basename "$f")"
    # The include line names the file in any case; match it without regard to case.
    script+="s|\\.INCLUDE\\([[:blank:]]\\+\\)${base//./\\.}|.INCLUDE\\1INC$n.INC|Ig;"
    n=$((n + 1))
  done
  {
    sed -e "$script" "$main"
    local previous="$main"
    n=1
    for f in "$@"; do
      [ "$n" -le 2 ] || break
      # The marker stands on a line of its own.
      [ -z "$(tail -c 1 "$previous")" ] || printf '\n'
      printf '#--FILE--\n'
      sed -e "$script" "$f"
      previous="$f"
      n=$((n + 1))
    done
  } > "$out/$name"
}

# Fixtures: the main source is the .orv file in src/ (prog.orv unless there is
# only one other); every other regular file in src/ is an included file.
for dir in "$root"/tests/fixtures/*/; do
  src="$dir/src"
  [ -d "$src" ] || continue
  main=""
  [ -f "$src/prog.orv" ] && main="$src/prog.orv"
  [ -n "$main" ] || main="$(find "$src" -maxdepth 1 -type f -iname '*.orv' | sort | head -n 1)"
  [ -n "$main" ] || continue
  mapfile -t others < <(find "$src" -type f ! -path "$main" | sort)
  case_name="$(basename "$dir")"
  make_input "fixture-$case_name" "$main" "${others[@]}"
done

# Examples: every .orv file that no other file of its folder includes is a
# main source; the files its folder includes are its included files.
if [ -d "$root/examples" ]; then
  while IFS= read -r folder; do
    mapfile -t all < <(find "$folder" -maxdepth 1 -type f ! -iname '*.md' | sort)
    included=()
    for f in "${all[@]}"; do
      base="$(basename "$f")"
      if grep -qil "\.INCLUDE[[:blank:]]\+${base//./\\.}\([[:blank:]]\|\$\)" "${all[@]}"; then
        included+=("$f")
      fi
    done
    for main in "${all[@]}"; do
      case "$main" in *.orv | *.ORV) ;; *) continue ;; esac
      skip=0
      for f in "${included[@]}"; do [ "$f" != "$main" ] || skip=1; done
      [ "$skip" -eq 0 ] || continue
      make_input "example-$(basename "$main" .orv)" "$main" "${included[@]}"
    done
  done < <(find "$root/examples" -type d | sort)
fi

echo "fuzz corpus: $(ls "$out" | wc -l) inputs in $out"
