#!/usr/bin/env bash
# Runs one test program with an X display and an audio server of its own,
# started in a private folder for it and stopped (the folder removed) when it
# ends, so test programs can run side by side without seeing each other's
# windows, input or sound. When one of them does not start, it says which,
# exits non-zero and runs nothing; when one ends while the program runs, the
# program is ended and fails with the reason.
#
# Usage: scripts/own-services.sh [--no-display] PROGRAM [ARGUMENTS...]
#   --no-display  only the audio server; DISPLAY is unset (for tests on Qt's
#                 offscreen platform that must not reach an X server)
set -uo pipefail

OSTREL_ROOT="${OSTREL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [ "${1:-}" = "--no-display" ]; then
  export OSTREL_SERVICES_DISPLAY=0
  shift
fi
[ $# -gt 0 ] || { sed -n '2,11p' "$0" >&2; exit 2; }

OSTREL_SERVICES_DIR="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-services-test-XXXXXX")" || exit 1
export OSTREL_SERVICES_DIR
finish() {
  ostrel_end_command
  ostrel_stop_services "$OSTREL_SERVICES_DIR" 2>/dev/null
  rm -rf "$OSTREL_SERVICES_DIR"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# shellcheck source=services.sh
source "$OSTREL_ROOT/scripts/services.sh" --functions
ostrel_guard_services "$OSTREL_SERVICES_DIR" $$

# shellcheck source=services.sh
source "$OSTREL_ROOT/scripts/services.sh" >&2 || { echo "The test program was not run." >&2; exit 1; }
# No session bus unless a test starts one: with none named, the D-Bus library
# forks to launch one from whichever thread first asks (Qt's accessibility
# bridge does), and a fork from a threaded program under AddressSanitizer can
# hang in the child. A bus address where nothing listens fails at once.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$OSTREL_SERVICES_DIR/no-session-bus}"
ostrel_run_watched "$OSTREL_SERVICES_DIR" "$@"
