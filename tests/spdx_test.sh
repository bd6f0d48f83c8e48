#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx on a scratch tree: --check names each source file without the SPDX line and fails;
# without --check the line is added (below a "#!" line), other files are left alone, and a second
# run changes nothing.
# Usage: tests/spdx_test.sh PATH_TO_SCRIPTS_SPDX
set -euo pipefail
spdx=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
line="SPDX-License-Identifier: GPL-3.0-or-later"

mkdir -p "$tree/src" "$tree/scripts" "$tree/build" "$tree/docs"
printf 'int main() { return 0; }\n' > "$tree/src/a.cpp"
printf '// %s\n#pragma once\n' "$line" > "$tree/src/b.h"
printf '#!/bin/sh\necho hi\n' > "$tree/scripts/tool"
chmod 755 "$tree/scripts/tool"
printf 'add_library(x a.cpp)\n' > "$tree/src/CMakeLists.txt"
printf '# Notes\n' > "$tree/docs/notes.md"
printf 'int x;\n' > "$tree/build/generated.cpp"

status=0
out=$("$spdx" --check "$tree" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "--check exited $status on files without the line"
for f in src/a.cpp scripts/tool src/CMakeLists.txt; do
  grep -qx "no SPDX line: $f" <<< "$out" || fail "--check did not name $f: $out"
done
for f in src/b.h docs/notes.md build/generated.cpp; do
  ! grep -q "$f" <<< "$out" || fail "--check named $f"
done

"$spdx" "$tree" > /dev/null
"$spdx" --check "$tree" || fail "--check still fails after the lines were added"
[ "$(head -n 1 "$tree/src/a.cpp")" = "// $line" ] || fail "a.cpp: $(head -n 1 "$tree/src/a.cpp")"
[ "$(sed -n 2p "$tree/src/a.cpp")" = "int main() { return 0; }" ] || fail "a.cpp lost its text"
[ "$(head -n 1 "$tree/scripts/tool")" = "#!/bin/sh" ] || fail "the #! line moved"
[ "$(sed -n 2p "$tree/scripts/tool")" = "# $line" ] || fail "tool: no line below #!"
[ -x "$tree/scripts/tool" ] || fail "tool lost its mode"
[ "$(head -n 1 "$tree/src/CMakeLists.txt")" = "# $line" ] || fail "CMakeLists.txt"
[ "$(cat "$tree/docs/notes.md")" = "# Notes" ] || fail "notes.md was changed"

before=$(cat "$tree"/src/* "$tree"/scripts/*)
"$spdx" "$tree" > /dev/null
[ "$(cat "$tree"/src/* "$tree"/scripts/*)" = "$before" ] || fail "a second run changed files"
echo "spdx: checks and adds as it should"
