#!/usr/bin/env bash
# The test scripts never run a test on a desktop that is not whole: a piece
# that does not start (a stand-in that fails is put first on PATH) is named,
# the command is not run, and the script fails; a piece that ends while the
# command runs ends the command and fails it, naming the piece. A caller's
# DISPLAY is never used in their place.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-desktop-start-failures-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh" --functions
audio_server="$(ostrel_audio_server)" || exit 1

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A program of that name that fails as a piece that cannot open its display.
stand_in() {
  mkdir -p "$work/$1"
  printf '#!/bin/sh\necho "%s: cannot open display" >&2\nexit 1\n' "$1" >"$work/$1/$1"
  chmod +x "$work/$1/$1"
  printf '%s' "$work/$1"
}

# expect WHAT SCRIPT EXPECTED-MESSAGE [PATH-FIRST] -- COMMAND...: the script
# run around the command on the caller's display :97 fails with the message
# and without the command having run there.
expect() {
  local what="$1" script="$2" message="$3" first="$4"
  shift 5
  local output status
  output="$(PATH="${first:+$first:}$PATH" DISPLAY=:97 "$root/scripts/$script" "$@" 2>&1 </dev/null)"
  status=$?
  [ "$status" -ne 0 ] || fail "$what: exited 0"
  case "$output" in *RAN-ON-:97*) fail "$what: ran the command on the caller's display" ;; esac
  case "$output" in *"$message"*) ;; *) fail "$what: did not say \"$message\"" ;; esac
  echo "== $what (exit $status)"
  echo "$output" | sed 's/^/   /'
}

run_there='echo RAN-ON-$DISPLAY'
for row in \
  "desktop.sh run|Xvfb|Xvfb did not start" \
  "desktop.sh run|openbox|openbox did not start" \
  "desktop.sh run|xcompmgr|xcompmgr did not start" \
  "desktop.sh run|trayer|trayer did not start" \
  "own-services.sh|Xvfb|Xvfb did not start" \
  "own-services.sh|$audio_server|did not start"; do
  IFS='|' read -r invocation piece message <<<"$row"
  read -r -a words <<<"$invocation"
  expect "${invocation} with $piece failing" "${words[0]}" "$message" "$(stand_in "$piece")" -- \
    "${words[@]:1}" sh -c "$run_there"
done

# A piece that ends during the run ends the command (which would otherwise
# wait forever) and fails it.
expect "desktop.sh run with openbox ending" desktop.sh "openbox ended while the command ran" "" -- \
  run sh -c 'kill "$(cat "$OSTREL_DESKTOP/openbox.pid")"; exec sleep 100000'
expect "own-services.sh with Xvfb ending" own-services.sh "Xvfb ended while the command ran" "" -- \
  sh -c 'kill "$(cat "$OSTREL_SERVICES_DIR/xvfb.pid")"; exec sleep 100000'

# Without OSTREL_ROOT the services' folder is still this checkout's own, not
# one every caller shares.
folder="$(env -u OSTREL_ROOT -u OSTREL_SERVICES_DIR bash -c \
  'source "$1/scripts/services.sh" --functions; ostrel_services_dir' _ "$root")"
expected="/tmp/ostrel-services-$(id -u)-$(printf '%s' "$root" | cksum | cut -d' ' -f1)"
[ "$folder" = "$expected" ] || fail "without OSTREL_ROOT the services' folder is $folder, not $expected"

if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks failed"
  exit 1
fi
echo "every check held"
