#!/usr/bin/env bash
# Runs xfwm4 (Xfce's window manager) on $DISPLAY with what it needs and
# nothing of a user's session: its settings daemon, xfconfd, on a bus of its
# own that activates no service, settings in a fresh folder, and no
# accessibility bridge. Ending this script ends all of them, however it
# ends: a test program that dies takes it along with SIGKILL, which runs no
# trap, so each of them is also told by the kernel (setpriv --pdeathsig).
#
# Usage: xfwm4-session.sh [xfwm4 arguments...]
set -u
dir="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-xfwm4-XXXXXX")"
pids=()
finish() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

# Put before a command: it gets SIGTERM when this script's process ends
# (a simple command, so that the program is this script's own child).
ends_with_this_script=(setpriv --pdeathsig TERM)

# The tests' own bus configuration (tests/common), which activates nothing.
"${ends_with_this_script[@]}" dbus-daemon \
  --config-file="$(dirname "${BASH_SOURCE[0]}")/../common/private-session-bus.conf" \
  --address="unix:path=$dir/bus" --nofork --nopidfile &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" NO_AT_BRIDGE=1
export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"

# Each wait lasts until what it waits for has come or has ended: the caller
# tells a hang.
until [ -S "$dir/bus" ]; do
  kill -0 "${pids[0]}" 2>/dev/null || { echo "xfwm4-session: the private bus did not start" >&2; exit 1; }
  sleep 0.05
done
xfconfd="$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n 1)"
[ -n "$xfconfd" ] || { echo "xfwm4-session: xfconfd is not installed" >&2; exit 1; }
"${ends_with_this_script[@]}" "$xfconfd" &
pids+=($!)
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.xfce.Xfconf 2>/dev/null | grep -q "boolean true"; do
  kill -0 "${pids[1]}" 2>/dev/null || { echo "xfwm4-session: xfconfd ended before it took its name" >&2; exit 1; }
  sleep 0.05
done
"${ends_with_this_script[@]}" xfwm4 "$@" &
pids+=($!)
wait "${pids[2]}"
