#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the host program on its bundled
# example: the library's registrations, then a part whose tagged hole and boss faces become
# machining features, saved and listed again from the saved file, then the holes and bosses found
# on a real part made elsewhere when ../shared/parts is there, then the machining features the
# recogniser finds on the example plate untagged. Extra arguments go to camhost
# instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target camhost
if [ "$#" -gt 0 ]; then
  exec build/release/bin/camhost "$@"
fi
build/release/bin/camhost
part=build/release/tagged_example.prt
build/release/bin/camhost tag "$part"
build/release/bin/camhost features "$part"
real=../shared/parts/nist_ftc_06_asme1_rd.stp
if [ -f "$real" ]; then
  build/release/bin/camhost find "$real"
fi
build/release/bin/camhost recognise build/release/recognised_example.prt
