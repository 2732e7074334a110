#!/usr/bin/env bash
# Builds the ci preset (Debug, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors)
# from scratch or incrementally and runs the whole test suite. Extra arguments go to ctest
# (for example: scripts/test.sh -L kernel).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
cmake --preset ci >/dev/null
cmake --build --preset ci
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --preset ci "$@" || status=$?
end=$(date +%s)
echo "elapsed: $((end - start)) s"
exit $status
