#!/usr/bin/env bash
# Installs what is missing, builds Ostrel with its tests, starts the display
# and audio server the tests use, and runs every test.
#
# Usage: scripts/test.sh [--sanitize] [ctest arguments...]
#   --sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer in
#               build-sanitize/ (without the benchmarks) and runs every test
#               there; the first undefined-behaviour report ends the test.
set -euo pipefail

if [ "${1:-}" = "--sanitize" ]; then
  shift
  OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  OSTREL_BUILD="${OSTREL_SANITIZE_BUILD:-$OSTREL_ROOT/build-sanitize}"
  sanitize_flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  # -O1 with line tables: the usual trade for sanitizers (readable stacks,
  # quick builds); our code is what runs instrumented, the libraries are not.
  OSTREL_CMAKE_ARGS=(
    -DOSTREL_BUILD_BENCH=OFF
    "-DCMAKE_CXX_FLAGS=$sanitize_flags"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
  )
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
fi

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$OSTREL_ROOT/scripts/services.sh"

cd "$OSTREL_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
