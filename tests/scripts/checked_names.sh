#!/usr/bin/env bash
# Every shortcut's "Checked:" comment names the tests that check it, in parentheses: a unit
# test as Suite.Case, or an exhaustive check as checks.NAME. Each named test must exist: a unit
# test in the list of one of the test programs, a check among the checks tool's commands. A
# comment that names none, or a name that is not there, fails. Usage: checked_names.sh BUILD_DIR.
set -uo pipefail

build=$(cd "${1:?usage: checked_names.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

# Suite.Case for every unit test of every test program (parameterised ones as their pattern).
known=$(mktemp /tmp/helix16-checked-XXXXXX)
trap 'rm -f "$known"' EXIT
found_programs=0
for program in "$build"/tests/helix16-tests-*; do
  [ -x "$program" ] || continue
  found_programs=$((found_programs + 1))
  HELIX16_TEST=1 "$program" --gtest_list_tests |
    awk '/^[^ ]/ { suite = $1; sub(/^.*\//, "", suite); next }
         { name = $1; sub(/\/.*$/, "", name); print suite name }' >> "$known"
done
[ "$found_programs" -gt 0 ] || { echo "FAIL: no test programs in $build/tests"; exit 1; }
# checks.NAME for each command the checks tool names in its usage line.
"$build/helix16-checks" --list-none 2>&1 | sed -nE 's/.*\[(.*)\].*/\1/p' | tr '|' '\n' |
  sed 's/^/checks./' >> "$known"

# Each "Checked:" comment with the comment lines that follow it, as one line: file:line text.
comments=$(cd "$source_dir" && grep -rn --include='*.h' --include='*.cpp' -A4 'Checked:' \
  src tools reference |
  awk '{ sub(/^[^:]*[:-][0-9]+[:-]/, "", $0) } 1' |
  awk '/Checked:/ { if (text != "") print text; text = $0; open = 1; next }
       open && /^[[:space:]]*\/\// { sub(/^[[:space:]]*\/\/ */, " "); text = text $0; next }
       { open = 0 }
       END { if (text != "") print text }')

failures=0
checked=0
while IFS= read -r comment; do
  [ -n "$comment" ] || continue
  checked=$((checked + 1))
  # The first parenthesised list of test names in the comment's text from "Checked:" on.
  name='[A-Za-z][A-Za-z0-9_]*\.[A-Za-z0-9_]+'
  names=$(printf '%s\n' "${comment#*Checked:}" | grep -oE "\(($name)(, $name)*\)" | head -n 1 |
    tr -d '()')
  if [ -z "$names" ]; then
    echo "FAIL: names no test: ${comment:0:100}"
    failures=$((failures + 1))
    continue
  fi
  for name in $(printf '%s\n' "$names" | tr ',' ' '); do
    if ! grep -qxF "$name" "$known"; then
      echo "FAIL: $name is not a test (${comment:0:80})"
      failures=$((failures + 1))
    fi
  done
done <<< "$comments"

[ "$checked" -gt 0 ] || { echo "FAIL: no Checked: comments found"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "checked_names: $checked comments, every named test exists"
