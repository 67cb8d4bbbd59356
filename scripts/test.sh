#!/usr/bin/env bash
# Installs what is missing, builds Ostrel with its tests and runs every test,
# each test program with a display and an audio server of its own
# (scripts/own-services.sh; run a test program by hand the same way).
#
# Usage: scripts/test.sh [--sanitize] [--build-only] [ctest arguments...]
#   --sanitize    builds with AddressSanitizer and UndefinedBehaviorSanitizer
#                 in build-sanitize/ and runs every test there; the first
#                 undefined-behaviour report ends the test.
#   --build-only  installs what is missing and builds, and runs no test.
#
# OSTREL_TEST_CPUS (a taskset CPU list such as "0,1") runs the tests, their
# displays and audio servers on those CPUs only, so a many-core machine shows
# how the suite schedules on a small one; the build still uses every CPU.
# The benchmarks are no tests and are left out of both builds
# (OSTREL_BUILD_BENCH=ON builds them too).
set -euo pipefail
OSTREL_BUILD_BENCH="${OSTREL_BUILD_BENCH:-OFF}"

sanitize=0
build_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --build-only) build_only=1 ;;
    *) break ;;
  esac
  shift
done

if [ $sanitize = 1 ]; then
  OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  OSTREL_BUILD="${OSTREL_SANITIZE_BUILD:-$OSTREL_ROOT/build-sanitize}"
  # Only the program's own code is instrumented (see OSTREL_SANITIZE in
  # CMakeLists.txt); the flags of a folder configured before are cleared.
  OSTREL_CMAKE_ARGS=(-DOSTREL_SANITIZE=ON "-DCMAKE_CXX_FLAGS=" "-DCMAKE_EXE_LINKER_FLAGS=")
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  # Memory errors and undefined behaviour fail the run; leak checking at exit
  # is left off because the GL driver and font libraries keep their caches
  # until the process ends, which is noise rather than a fault of ours.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
fi

OSTREL_SETUP=test
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
[ $build_only = 0 ] || exit 0
# Everything started from here on inherits this shell's CPUs.
if [ -n "${OSTREL_TEST_CPUS:-}" ] && ! taskset -pc "$OSTREL_TEST_CPUS" $$ >/dev/null; then
  echo "Could not limit the tests to CPUs $OSTREL_TEST_CPUS; they run on every CPU." >&2
fi

cd "$OSTREL_BUILD"
# Test programs spend much of their time waiting on a display, an audio
# server or a movie being written: twice as many as there are CPUs keep them
# busy, and each has its own display and audio server.
if ! ctest --output-on-failure --parallel "$(( $(nproc) * 2 ))" "$@"; then
  # The failed checks again at the very end, where a reader of a long log
  # (or of only its tail) looks first.
  log=Testing/Temporary/LastTest.log
  if [ -f "$log" ]; then
    echo "Failed checks:"
    grep -h -A6 -E ": Failure$|ERROR: AddressSanitizer|runtime error:" "$log" | cut -c1-300 | head -150
    grep -h -E "^\[  FAILED  \] [A-Za-z]|Timeout|\*\*\*Exception" "$log" | sort -u | head -50
  fi
  exit 1
fi
