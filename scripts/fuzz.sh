#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one
# for a bounded time. Usage: scripts/fuzz.sh [seconds per target, default 60]
# Findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/.
# Seed inputs, where a target has them, live in tests/fuzz/seeds/<target>/.
# The test command runs it for a few seconds a target (the fuzz_smoke test),
# so the build cannot break unseen. OSTREL_FUZZ_BUILD names another build
# folder; OSTREL_BUILD_JOBS limits the build's jobs.
set -euo pipefail

OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FUZZ_BUILD="${OSTREL_FUZZ_BUILD:-$OSTREL_ROOT/build-fuzz}"
SECONDS_EACH="${1:-60}"

# The libraries under test get coverage and address checks too, so the
# fuzzer sees inside the decoders, not only its own entry point.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
[ -f "$FUZZ_BUILD/CMakeCache.txt" ] || generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$OSTREL_ROOT" -B "$FUZZ_BUILD" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_FUZZ=ON -DOSTREL_BUILD_TESTS=ON \
  -DOSTREL_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
cmake --build "$FUZZ_BUILD" --target fuzz_targets --parallel "${OSTREL_BUILD_JOBS:-$(nproc)}"

mkdir -p "$FUZZ_BUILD/findings" "$FUZZ_BUILD/corpus"
status=0
for target in "$FUZZ_BUILD"/tests/fuzz/*Fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$FUZZ_BUILD/corpus/$name"
  seeds="$OSTREL_ROOT/tests/fuzz/seeds/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  echo "== $name for ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$FUZZ_BUILD/findings/$name-" "$corpus" ${seeds:+"$seeds"}; then
    echo "!! $name found a failure (see $FUZZ_BUILD/findings/)"
    status=1
  fi
done
exit $status
