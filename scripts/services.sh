#!/usr/bin/env bash
# Starts what the tests need when it is not already running in its folder:
# an X display (Xvfb) and an audio server with a null sink for system audio
# ("ostrel_speakers") and a 440 Hz tone for a microphone ("ostrel_microphone").
# The audio server is the machine's own kind, run privately in the folder:
# a PulseAudio daemon where pulseaudio is installed, else PipeWire with its
# PulseAudio service and WirePlumber (services-pipewire.sh);
# OSTREL_TEST_AUDIO_SERVER=pulseaudio|pipewire chooses. Sourced by
# scripts/own-services.sh (one test program's own) and scripts/desktop.sh;
# exports DISPLAY, XDG_RUNTIME_DIR and PULSE_SERVER, and returns non-zero,
# naming the piece, when one did not start (DISPLAY is then unset: nothing
# falls back to the caller's display).
#
# The folder (OSTREL_SERVICES_DIR; by default one named after the checkout's
# path) holds the audio server's socket, the display's number, the process
# ids and the pieces' logs; ostrel_stop_services stops them. Sourced with
# --functions it only defines the functions. The display number is chosen
# free by Xvfb itself (-displayfd). OSTREL_SERVICES_DISPLAY=0 starts no
# display. OSTREL_SERVICES_SCREEN sets the display's size and depth (by
# default 1920x1080x24); OSTREL_SERVICES_XFT_DPI puts that Xft.dpi into the
# display's resources, as a desktop scaled by its dots per inch has it.
#
# A wait for a piece lasts as long as the test program may run at all
# (OSTREL_TEST_HANG_LIMIT_SECONDS, as the tests' own waits; 900 s by hand),
# and ends at once when the piece's process has ended.

OSTREL_ROOT="${OSTREL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

ostrel_services_dir() {
  local key
  key="$(printf '%s' "$OSTREL_ROOT" | cksum | cut -d' ' -f1)"
  printf '%s' "${OSTREL_SERVICES_DIR:-/tmp/ostrel-services-$(id -u)-$key}"
}

# Whether the process runs (a zombie, ended but not yet reaped, does not).
ostrel_pid_alive() {
  local state
  kill -0 "$1" 2>/dev/null || return 1
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)"
  [ -n "$state" ] && [ "$state" != Z ]
}

# Whether the piece NAME started in the folder still runs.
ostrel_piece_alive() {
  [ -f "$1/$2.pid" ] && ostrel_pid_alive "$(cat "$1/$2.pid")"
}

# The name a person knows a piece by, for messages.
ostrel_piece_label() {
  case "$1" in
    xvfb) echo Xvfb ;;
    pulseaudio) echo PulseAudio ;;
    pipewire) echo PipeWire ;;
    microphone-tone) echo "the microphone's tone (ffmpeg)" ;;
    *) echo "$1" ;;
  esac
}

# The last lines of a piece's log, for a message: the folder may be gone by
# the time someone reads it.
ostrel_log_tail() {
  [ -s "$1" ] || { echo "  (its log is empty)"; return; }
  tail -n 8 "$1" | cut -c1-300 | sed 's/^/  | /'
}

ostrel_hang_limit_seconds() {
  printf '%s' "${OSTREL_TEST_HANG_LIMIT_SECONDS:-900}"
}

# Waits until CONDITION (a command) holds for the piece NAME started in the
# folder DIR: fails at once when the piece's process has ended, and at the
# hang limit when it still runs but never got ready, naming the piece and
# showing its log either way.
#   ostrel_wait_for_piece DIR NAME CONDITION...
ostrel_wait_for_piece() {
  local dir="$1" name="$2"
  shift 2
  local limit deadline
  limit="$(ostrel_hang_limit_seconds)"
  deadline=$((SECONDS + limit))
  while ! "$@"; do
    if ! ostrel_piece_alive "$dir" "$name"; then
      "$@" && return 0
      echo "$(ostrel_piece_label "$name") did not start: it ended at once. Its log ($dir/$name.log):" >&2
      ostrel_log_tail "$dir/$name.log" >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$(ostrel_piece_label "$name") did not get ready within ${limit} s (the hang limit). Its log ($dir/$name.log):" >&2
      ostrel_log_tail "$dir/$name.log" >&2
      return 1
    fi
    sleep 0.1
  done
}

ostrel_start_xvfb() {
  local dir="$1"
  # Nothing started from here on may reach the caller's display.
  unset DISPLAY
  local display
  if [ -f "$dir/display" ] && ostrel_piece_alive "$dir" xvfb; then
    display=":$(cat "$dir/display")"
    xdpyinfo -display "$display" >/dev/null 2>&1 && { export DISPLAY="$display"; return 0; }
  fi
  ostrel_stop_pid "$dir" xvfb
  rm -f "$dir/display"
  local number_file="$dir/display.new"
  rm -f "$number_file"
  # Resources live on the root window, which the server clears whenever its
  # last client leaves unless told not to reset.
  local keep=()
  [ -n "${OSTREL_SERVICES_XFT_DPI:-}" ] && keep=(-noreset)
  Xvfb -displayfd 3 -screen 0 "${OSTREL_SERVICES_SCREEN:-1920x1080x24}" "${keep[@]}" -nolisten tcp +extension RANDR \
    3>"$number_file" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  ostrel_wait_for_piece "$dir" xvfb test -s "$number_file" || return 1
  tr -d '\n' <"$number_file" >"$dir/display"
  rm -f "$number_file"
  display=":$(cat "$dir/display")"
  ostrel_wait_for_piece "$dir" xvfb xdpyinfo -display "$display" >/dev/null || return 1
  export DISPLAY="$display"
  if [ -n "${OSTREL_SERVICES_XFT_DPI:-}" ]; then
    printf 'Xft.dpi: %s\n' "$OSTREL_SERVICES_XFT_DPI" | xrdb -nocpp -merge ||
      { echo "xrdb did not take Xft.dpi"; return 1; }
  fi
}

# Which audio server the tests run: the machine's own kind.
ostrel_audio_server() {
  case "${OSTREL_TEST_AUDIO_SERVER:-}" in
    pulseaudio | pipewire) echo "$OSTREL_TEST_AUDIO_SERVER"; return 0 ;;
    "") ;;
    *) echo "OSTREL_TEST_AUDIO_SERVER is pulseaudio or pipewire, not \"$OSTREL_TEST_AUDIO_SERVER\"" >&2; return 1 ;;
  esac
  if command -v pulseaudio >/dev/null; then
    echo pulseaudio
  elif command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
    echo pipewire
  else
    echo "No audio server for the tests: install pulseaudio, or pipewire with pipewire-pulse and wireplumber." >&2
    return 1
  fi
}

ostrel_audio_server_answers() { pactl info >/dev/null 2>&1; }

ostrel_start_audio() {
  local dir="$1" server
  server="$(ostrel_audio_server)" || return 1
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  if ostrel_audio_server_answers; then
    return 0
  fi
  if [ "$server" = pipewire ]; then
    ostrel_start_pipewire "$dir"
  else
    ostrel_start_pulseaudio "$dir"
  fi
}

ostrel_start_pulseaudio() {
  local dir="$1"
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
    --log-target=stderr >"$dir/pulseaudio.log" 2>&1 &
  echo $! >"$dir/pulseaudio.pid"
  ostrel_wait_for_piece "$dir" pulseaudio ostrel_audio_server_answers
}

# Stops the program whose process id the folder holds in NAME.pid: asks it
# to end, and ends it after three seconds if it has not.
ostrel_stop_pid() {
  local dir="$1" name="$2" pid
  [ -f "$dir/$name.pid" ] || return 0
  pid="$(cat "$dir/$name.pid")"
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 30); do
      ostrel_pid_alive "$pid" || break
      sleep 0.1
    done
    ostrel_pid_alive "$pid" && kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$dir/$name.pid"
}

# The pieces a folder may hold, in the order they are stopped (the desktop's
# programs of scripts/desktop.sh first, the display last). PipeWire's
# PulseAudio service goes before the microphone's tone: a tone blocked on a
# full pipe that nothing reads ends only when its reader goes.
OSTREL_PIECES=(trayer xcompmgr openbox pipewire-pulse microphone-tone wireplumber pipewire pulseaudio xvfb)

# Stops the display and the audio server started in the folder, and the
# desktop's programs (scripts/desktop.sh) when it started them there.
ostrel_stop_services() {
  local name
  for name in "${OSTREL_PIECES[@]}"; do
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

# Signals the process and every process below it.
ostrel_signal_tree() {
  local pid="$1" signal="$2" child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    ostrel_signal_tree "$child" "$signal"
  done
  kill "-$signal" "$pid" 2>/dev/null
}

# Ends the command ostrel_run_watched runs, and what it started: asks it to
# end, and ends it after three seconds if it has not.
ostrel_end_command() {
  local pid="${OSTREL_COMMAND_PID:-}"
  [ -n "$pid" ] || return 0
  ostrel_pid_alive "$pid" && ostrel_signal_tree "$pid" TERM
  for _ in $(seq 1 30); do
    ostrel_pid_alive "$pid" || break
    sleep 0.1
  done
  ostrel_pid_alive "$pid" && ostrel_signal_tree "$pid" KILL
  OSTREL_COMMAND_PID=
}

# Runs COMMAND with the pieces started in the folder DIR and returns its
# status; a piece that ends while it runs ends the command and fails it,
# naming the piece and showing its log. Standard input stays the command's.
#   ostrel_run_watched DIR COMMAND...
ostrel_run_watched() {
  local dir="$1"
  shift
  local pieces=() name
  for name in "${OSTREL_PIECES[@]}"; do
    ostrel_piece_alive "$dir" "$name" && pieces+=("$name")
  done
  rm -f "$dir/ended"
  "$@" <&0 &
  OSTREL_COMMAND_PID=$!
  (
    while ostrel_pid_alive "$OSTREL_COMMAND_PID"; do
      for name in "${pieces[@]}"; do
        ostrel_piece_alive "$dir" "$name" && continue
        # A test restarting the piece on purpose (tests/common/OwnAudioServer.h).
        [ -f "$dir/$name.restarting" ] && continue
        # A restart may have ended between the two looks: its new process is
        # written down before its mark goes.
        ostrel_piece_alive "$dir" "$name" && continue
        {
          echo "$(ostrel_piece_label "$name") ended while the command ran; the command was ended. Its log ($dir/$name.log):"
          ostrel_log_tail "$dir/$name.log"
        } >"$dir/ended"
        ostrel_signal_tree "$OSTREL_COMMAND_PID" TERM
        exit 0
      done
      sleep 1
    done
  ) </dev/null >/dev/null 2>&1 &
  # (Its output goes nowhere: a sleep of it outliving it would hold the test
  # runner's pipe open.)
  local watcher=$! status
  wait "$OSTREL_COMMAND_PID"
  status=$?
  OSTREL_COMMAND_PID=
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  if [ -s "$dir/ended" ]; then
    cat "$dir/ended" >&2
    return 1
  fi
  return "$status"
}

# shellcheck source=services-pipewire.sh
source "$OSTREL_ROOT/scripts/services-pipewire.sh"

# Sourced with --functions: only the functions above, nothing started.
[ "${1:-}" = --functions ] && return 0

OSTREL_SERVICES="$(ostrel_services_dir)"
mkdir -p "$OSTREL_SERVICES" && chmod 0700 "$OSTREL_SERVICES"
if [ "${OSTREL_SERVICES_DISPLAY:-1}" = 0 ]; then
  unset DISPLAY
else
  ostrel_start_xvfb "$OSTREL_SERVICES" || return 1
fi
ostrel_start_audio "$OSTREL_SERVICES" || return 1
