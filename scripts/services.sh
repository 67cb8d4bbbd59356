#!/usr/bin/env bash
# Starts what the tests need when it is not already running in its folder:
# an X display (Xvfb) and a PulseAudio daemon with a null sink for system
# audio and a sine source for a microphone. Sourced by scripts/own-services.sh
# (one test program's own) and scripts/desktop.sh; exports DISPLAY,
# XDG_RUNTIME_DIR and PULSE_SERVER.
#
# The folder (OSTREL_SERVICES_DIR; by default one named after the checkout's
# path) holds the audio server's socket, the display's number and the process
# ids; ostrel_stop_services stops both. Sourced with --functions it only
# defines the functions. The display number is chosen free by
# Xvfb itself (-displayfd). OSTREL_SERVICES_DISPLAY=0 starts no display.

ostrel_services_dir() {
  local key
  key="$(printf '%s' "$OSTREL_ROOT" | cksum | cut -d' ' -f1)"
  printf '%s' "${OSTREL_SERVICES_DIR:-/tmp/ostrel-services-$(id -u)-$key}"
}

ostrel_start_xvfb() {
  local dir="$1"
  if [ -f "$dir/display" ]; then
    export DISPLAY=":$(cat "$dir/display")"
    xdpyinfo >/dev/null 2>&1 && return 0
  fi
  rm -f "$dir/display"
  local number_file="$dir/display.new"
  rm -f "$number_file"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension RANDR \
    3>"$number_file" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 1 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  [ -s "$number_file" ] || { echo "Xvfb did not start (see $dir/xvfb.log)"; return 1; }
  tr -d '\n' <"$number_file" >"$dir/display"
  rm -f "$number_file"
  export DISPLAY=":$(cat "$dir/display")"
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not answer (see $dir/xvfb.log)"; return 1; }
}

ostrel_start_pulse() {
  local dir="$1"
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  if pactl info >/dev/null 2>&1; then
    return 0
  fi
  local config="$dir/pulse.pa"
  cat > "$config" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=ostrel_speakers sink_properties=device.description=Speakers
load-module module-sine-source source_name=ostrel_microphone frequency=440
set-default-sink ostrel_speakers
set-default-source ostrel_microphone
PA
  # A child rather than a daemon: whoever ends this shell's process tree (a
  # test runner at its timeout) ends the audio server with it.
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n -F "$config" \
    --log-target="file:$dir/pulse.log" >/dev/null 2>&1 &
  echo $! >"$dir/pulseaudio.pid"
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start (see $dir/pulse.log)"; return 1; }
}

# Stops the program whose process id the folder holds in NAME.pid: asks it
# to end, and ends it after three seconds if it has not.
ostrel_stop_pid() {
  local dir="$1" name="$2" pid
  [ -f "$dir/$name.pid" ] || return 0
  pid="$(cat "$dir/$name.pid")"
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 30); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$dir/$name.pid"
}

# Stops the display and the audio server started in the folder, and the
# desktop's programs (scripts/desktop.sh) when it started them there.
ostrel_stop_services() {
  local name
  for name in trayer xcompmgr openbox pulseaudio xvfb; do
    ostrel_stop_pid "$1" "$name"
  done
  rm -f "$1/display"
}

# Stops what was started in the folder, and removes it, once the process
# OWNER has ended however it ended: a test runner at its time limit kills
# the script that started the services with SIGKILL, which runs no trap, and
# a program started detached (setsid) is no longer its child either. The
# guard itself is detached, so that kill does not reach it.
ostrel_guard_services() {
  local dir="$1" owner="$2"
  (
    setsid bash -c '
      source "$0" --functions
      while kill -0 "$2" 2>/dev/null; do sleep 1; done
      [ -d "$1" ] || exit 0
      ostrel_stop_services "$1"
      [ "${3:-}" = keep ] || rm -rf "$1"
    ' "$OSTREL_ROOT/scripts/services.sh" "$dir" "$owner" "${3:-}" </dev/null >/dev/null 2>&1 &
  )
}

# Sourced with --functions: only the functions above, nothing started.
[ "${1:-}" = --functions ] && return 0

OSTREL_SERVICES="$(ostrel_services_dir)"
mkdir -p "$OSTREL_SERVICES" && chmod 0700 "$OSTREL_SERVICES"
if [ "${OSTREL_SERVICES_DISPLAY:-1}" = 0 ]; then
  unset DISPLAY
else
  ostrel_start_xvfb "$OSTREL_SERVICES"
fi
ostrel_start_pulse "$OSTREL_SERVICES"
