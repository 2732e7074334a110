#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the host program on its bundled
# example. Extra arguments go to camhost.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target camhost
exec build/release/bin/camhost "$@"
