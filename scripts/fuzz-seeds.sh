#!/bin/sh
# Seed corpora for the fuzzers, made from tests/data: part files saved by camhost (empty, with an
# imported STEP body, with tagged features), the STEP and BREP files, the tagging data files.
#   scripts/fuzz-seeds.sh [BUILD_DIR]   (default build/fuzz); writes BUILD_DIR/seeds/<fuzzer>/
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
seeds=$build/seeds
camhost=$build/bin/camhost
# Open CASCADE keeps tables it never frees; the seeds are what matters here, not leaks.
export ASAN_OPTIONS=detect_leaks=0
data=$root/tests/data
rm -rf "$seeds"
mkdir -p "$seeds/fuzz_part_load" "$seeds/fuzz_step_import" "$seeds/fuzz_brep_import" \
         "$seeds/fuzz_tagging_file"
"$camhost" new "$seeds/fuzz_part_load/empty.prt" >/dev/null
"$camhost" new "$seeds/fuzz_part_load/inch.prt" inch >/dev/null
"$camhost" import "$data/kernel/plate_with_hole.step" "$seeds/fuzz_part_load/imported.prt" >/dev/null
"$camhost" import "$data/kernel/plate_with_hole.brep" "$seeds/fuzz_part_load/brep.prt" >/dev/null
"$camhost" tag "$seeds/fuzz_part_load/tagged.prt" >/dev/null
cp "$data"/kernel/*.step "$seeds/fuzz_step_import/"
cp "$data"/kernel/*.brep "$seeds/fuzz_brep_import/"
for unit in metric inch; do
  for f in "$data/ncfeat/$unit"/tagging*.dat; do
    cp "$f" "$seeds/fuzz_tagging_file/$unit-$(basename "$f")"
  done
done
echo "seeds in $seeds"
