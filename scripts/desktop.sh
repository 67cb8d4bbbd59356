#!/usr/bin/env bash
# A private test desktop like a user's, for the tests and for trying the app
# by hand: its own Xvfb (display number chosen free), the openbox window
# manager, the xcompmgr compositing manager, a trayer system tray and the
# audio server of scripts/services.sh, all in a private runtime folder.
# It stops only what it started (by the process ids it wrote down). A piece
# that does not start is named, and nothing runs on a desktop without it;
# one that ends during "run" ends the command and fails it with the reason.
#
# Usage: scripts/desktop.sh start [--no-compositor]   start it (if not running)
#        scripts/desktop.sh env                        lines to eval for using it
#        scripts/desktop.sh stop                       stop what start started
#        scripts/desktop.sh run [--no-compositor] CMD  start a desktop of its own
#                                                      (a fresh folder), run CMD
#                                                      on it, stop it
#
#   eval "$(scripts/desktop.sh start)"; build/tests/captureflow_tests; scripts/desktop.sh stop
#
# The folder is named after the checkout (OSTREL_DESKTOP_DIR overrides it),
# so two checkouts' desktops never meet.
set -uo pipefail

OSTREL_ROOT="${OSTREL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
desktop_dir() {
  local key
  key="$(printf '%s' "$OSTREL_ROOT" | cksum | cut -d' ' -f1)"
  printf '%s' "${OSTREL_DESKTOP_DIR:-/tmp/ostrel-desktop-$(id -u)-$key}"
}
DIR="$(desktop_dir)"
# shellcheck source=services.sh
source "$OSTREL_ROOT/scripts/services.sh" --functions

# Whether a client owns the selection (e.g. _NET_WM_CM_S0) on $DISPLAY.
selection_owned() {
  "$(command -v /usr/bin/python3 || command -v python3)" - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0)) else 1)
PY
}

# Whether a window manager on $DISPLAY takes a window within a second: a
# manager names itself on the root before it is ready for windows (it may
# still be reading its configuration on a busy machine), and a test's first
# window mapped before then is never given the keyboard. The window is a
# probe of 1 × 1 pixels, gone with this process's connection.
window_manager_takes_windows() {
  "$(command -v /usr/bin/python3 || command -v python3)" - <<'PY'
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XFree.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
probe = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
x.XMapWindow(display, probe)
x.XSync(display, 0)
state = x.XInternAtom(display, b"WM_STATE", 0)
kind, size, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
for _ in range(50):
    x.XGetWindowProperty(display, probe, state, 0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(size),
                         ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
    if data:
        x.XFree(data)
    if kind.value:
        sys.exit(0)
    time.sleep(0.02)
sys.exit(1)
PY
}

alive() { ostrel_piece_alive "$DIR" "$1"; }

# Starts a program of the desktop in the background, detached from this
# script, its output in the folder and its process id written down.
launch() {
  local name="$1"
  shift
  alive "$name" && return 0
  setsid "$@" </dev/null >"$DIR/$name.log" 2>&1 &
  echo $! >"$DIR/$name.pid"
}

print_env() {
  [ -f "$DIR/display" ] || { echo "no desktop runs (scripts/desktop.sh start)" >&2; return 1; }
  printf 'export DISPLAY=:%s\n' "$(cat "$DIR/display")"
  printf 'export XDG_RUNTIME_DIR=%q\n' "$DIR/runtime"
  printf 'export PULSE_SERVER=%q\n' "unix:$DIR/runtime/pulse/native"
  printf 'export OSTREL_DESKTOP=%q\n' "$DIR"
}

start() {
  local compositor=1
  [ "${1:-}" = "--no-compositor" ] && compositor=0
  mkdir -p "$DIR/config" && chmod 0700 "$DIR"
  # Xvfb and PulseAudio as the tests' own services start them, in this folder.
  (
    export OSTREL_SERVICES_DIR="$DIR"
    # shellcheck source=services.sh
    source "$OSTREL_ROOT/scripts/services.sh" >&2
  ) || { echo "The test desktop did not start: its display or its audio server did not." >&2; return 1; }
  export DISPLAY=":$(cat "$DIR/display")"
  export XDG_RUNTIME_DIR="$DIR/runtime"
  # The system's default openbox configuration, never the user's own.
  XDG_CONFIG_HOME="$DIR/config" launch openbox openbox
  ostrel_wait_for_piece "$DIR" openbox window_manager_takes_windows || return 1
  if [ "$compositor" = 1 ]; then
    launch xcompmgr xcompmgr
    ostrel_wait_for_piece "$DIR" xcompmgr selection_owned _NET_WM_CM_S0 || return 1
  else
    ostrel_stop_pid "$DIR" xcompmgr
  fi
  launch trayer trayer --edge top --align right --widthtype pixel --width 96 --height 24 \
    --SetDockType true --SetPartialStrut true --transparent false --tint 0x303030
  ostrel_wait_for_piece "$DIR" trayer selection_owned _NET_SYSTEM_TRAY_S0 || return 1
  print_env
}

stop() {
  [ -d "$DIR" ] || return 0
  ostrel_stop_services "$DIR"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  env) print_env ;;
  stop) stop ;;
  run)
    shift
    keep=keep
    if [ -z "${OSTREL_DESKTOP_DIR:-}" ]; then
      DIR="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-desktop-run-XXXXXX")" || exit 1
      keep=
    fi
    # The desktop's programs run detached from this script: whichever way it
    # ends (a test runner's kill at its time limit included) they are
    # stopped, by the trap or else by the guard.
    trap 'ostrel_end_command; stop; [ -n "$keep" ] || rm -rf "$DIR"' EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    ostrel_guard_services "$DIR" $$ "$keep"
    options=()
    [ "${1:-}" = "--no-compositor" ] && { options=(--no-compositor); shift; }
    # The lines to eval come only from a desktop that started: an eval of
    # nothing would run the command on the caller's display.
    unset DISPLAY
    desktop="$(start "${options[@]}")" || { echo "The command was not run." >&2; exit 1; }
    eval "$desktop"
    ostrel_run_watched "$DIR" "$@"
    exit $?
    ;;
  *) sed -n '2,20p' "$0" >&2; exit 2 ;;
esac
