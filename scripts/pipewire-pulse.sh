#!/usr/bin/env bash
# Ends or starts again the PulseAudio service of the tests' PipeWire in the
# services' folder (scripts/services-pipewire.sh), as a user's restart of
# pipewire-pulse or its crash does; PipeWire and WirePlumber run on. Run by
# tests/common/OwnAudioServer.cpp, in the test program's environment.
#
# Usage: scripts/pipewire-pulse.sh stop|kill|start DIR
#   stop   ends it as a restart does (SIGTERM) and waits until nothing answers
#   kill   ends it as a crash does (SIGKILL), likewise
#   start  starts it again with the test's devices, as they were at the start
set -uo pipefail

OSTREL_ROOT="${OSTREL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
usage() { sed -n '2,10p' "$0" >&2; exit 2; }
if [ $# -ne 2 ] || [ ! -d "$2" ]; then usage; fi
# shellcheck source=services.sh
source "$OSTREL_ROOT/scripts/services.sh" --functions
case "$1" in
  stop) ostrel_end_pipewire_pulse "$2" TERM ;;
  kill) ostrel_end_pipewire_pulse "$2" KILL ;;
  start) ostrel_restart_pipewire_pulse "$2" ;;
  *) usage ;;
esac
