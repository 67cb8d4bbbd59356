#!/usr/bin/env bash
# Installs what is missing, builds Ostrel with its tests, starts the display
# and audio server the tests use, and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$OSTREL_ROOT/scripts/services.sh"

cd "$OSTREL_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
