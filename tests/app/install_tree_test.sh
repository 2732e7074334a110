#!/usr/bin/env bash
# The installed tree as a user gets it (cmake --install): camhost generates there; without the
# rule engine library, or with another library in its place, generation ends with the install
# error naming the file and the reason and leaves the part as it was; a copy of the library in a
# folder named by TELV_LIB_PATH changes nothing; a rule library with an error in the installed
# knowledge is told with its file and line, and the part is left as it was.
# Arguments: the build folder and the cmake program.
set -uo pipefail
build=$1
cmake=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$cmake" --install "$build" --prefix "$root/tree" >/dev/null || fail "cmake --install"
camhost="$root/tree/bin/camhost"
engine="$root/tree/lib/librecengine.so"
[ -f "$engine" ] || fail "the tree has no librecengine.so"

"$camhost" recognise "$root/part.prt" >/dev/null 2>"$root/err" || fail "recognise: $(cat "$root/err")"
cp "$root/part.prt" "$root/fresh.prt"
"$camhost" generate "$root/part.prt" >"$root/out" 2>"$root/err" || fail "generate: $(cat "$root/err")"
grep -q '^Group .*: 2 features, 2 operations$' "$root/out" || fail "no group of the two holes: $(cat "$root/out")"
grep -q '^  Operation DRILLING[_0-9]*: tool DR_HSS_10.0, ' "$root/out" || fail "no 10 mm drilling: $(cat "$root/out")"

# refused: the command's exit code, its stderr naming the library and the reason, the part kept
refused() {
  local what=$1 reason=$2
  cp "$root/fresh.prt" "$root/try.prt"
  "$camhost" generate "$root/try.prt" >"$root/out" 2>"$root/err"
  local code=$?
  [ "$code" = 2 ] || fail "$what: exit $code: $(cat "$root/err")"
  grep -q "$engine" "$root/err" || fail "$what: the library is not named: $(cat "$root/err")"
  grep -q "$reason" "$root/err" || fail "$what: no reason \"$reason\": $(cat "$root/err")"
  cmp -s "$root/try.prt" "$root/fresh.prt" || fail "$what: the part changed"
}
mv "$engine" "$root/librecengine.so.kept"
refused "removed" "no such file"
mkdir -p "$root/elsewhere"
cp "$root/librecengine.so.kept" "$root/elsewhere/librecengine.so"
TELV_LIB_PATH="$root/elsewhere" refused "a copy on TELV_LIB_PATH" "no such file"
other=""
for candidate in /lib/x86_64-linux-gnu/libz.so.1 /usr/lib/x86_64-linux-gnu/libz.so.1 \
                 /lib64/libz.so.1 /usr/lib64/libz.so.1; do
  [ -f "$candidate" ] && other=$candidate && break
done
[ -n "$other" ] || fail "no library to put in the rule engine's place"
cp "$other" "$engine"
refused "another library" "REC_API_get_interface"
mv "$root/librecengine.so.kept" "$engine"

# A fault in the installed knowledge's hole-making rules: its file and line, the part kept.
knowledge="$root/tree/data/fbm/machining_knowledge.xml"
line=$(grep -n 'f: feature.STEP1HOLE(DIAMETER_1 in \[1 mm, 20 mm\])$' "$knowledge" | head -1 | cut -d: -f1)
[ -n "$line" ] || fail "the plain-hole rule is not in the installed knowledge"
sed -i "${line}s/feature.STEP1HOLE(/feature.NO_SUCH_HOLE(/" "$knowledge"
cp "$root/fresh.prt" "$root/try.prt"
"$camhost" generate "$root/try.prt" >"$root/out" 2>"$root/err"
code=$?
[ "$code" = 2 ] || fail "faulty rules: exit $code"
grep -q "machining_knowledge.xml:$line:" "$root/err" || fail "faulty rules: no file and line $line: $(cat "$root/err")"
grep -q "NO_SUCH_HOLE" "$root/err" || fail "faulty rules: no reason: $(cat "$root/err")"
cmp -s "$root/try.prt" "$root/fresh.prt" || fail "faulty rules: the part changed"
echo "install tree: 1 passed, 0 failed"
