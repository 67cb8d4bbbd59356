#!/usr/bin/env bash
# The tests' audio server on a machine whose sound is PipeWire (sourced by
# scripts/services.sh): a PipeWire of the folder's own, with its session
# manager WirePlumber and its PulseAudio service, whose sockets are in the
# folder's runtime directory, never the user's running ones. Their
# configuration is the system's, less the user's own files: WirePlumber
# watches no sound card, camera or Bluetooth device (so it never takes one
# from the user's PipeWire), and none of them reaches the session bus.
#
# It offers what the tests' PulseAudio daemon offers: a null sink
# "ostrel_speakers" and a mono microphone "ostrel_microphone" that hears a
# 440 Hz tone. PipeWire's PulseAudio service has no sine source: the
# microphone is a pipe source fed the tone by ffmpeg.

# Starts a piece of the PipeWire server in the background, a child of this
# shell, in the folder's environment.
#   ostrel_pipewire_piece DIR NAME COMMAND...
ostrel_pipewire_piece() {
  local dir="$1" name="$2"
  shift 2
  env -u PIPEWIRE_REMOTE -u PIPEWIRE_RUNTIME_DIR -u PIPEWIRE_CONFIG_DIR -u PIPEWIRE_CONFIG_NAME \
    XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/pipewire-config" XDG_STATE_HOME="$dir/pipewire-state" \
    WIREPLUMBER_CONFIG_DIR="$dir/pipewire-config/wireplumber" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" \
    "$@" </dev/null >>"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

# WirePlumber's configuration (0.4): the system's scripts, the default access
# rules and the default-device tracking, without the device monitors.
ostrel_write_wireplumber_config() {
  local to="$1" from=/usr/share/wireplumber file
  mkdir -p "$to/main.lua.d" "$to/policy.lua.d"
  cat >"$to/wireplumber.conf" <<'CONF'
context.properties = { log.level = 2 wireplumber.script-engine = lua-scripting }
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.*       = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-client-device }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-session-manager }
]
wireplumber.components = [
  { name = libwireplumber-module-lua-scripting, type = module }
  { name = main.lua, type = config/lua }
  { name = policy.lua, type = config/lua }
]
CONF
  for file in 00-functions.lua 20-default-access.lua 40-device-defaults.lua; do
    ln -sf "$from/main.lua.d/$file" "$to/main.lua.d/$file"
  done
  for file in "$from"/policy.lua.d/*.lua; do
    ln -sf "$file" "$to/policy.lua.d/"
  done
  cat >"$to/main.lua.d/90-enable-all.lua" <<'LUA'
load_module("metadata")
default_access.properties["enable-flatpak-portal"] = false
default_access.enable()
device_defaults.enable()
LUA
}

# Chooses the test's devices as the defaults, and whether WirePlumber has
# made them the defaults. A device whose module has loaded may not be known
# to the PulseAudio service yet (choosing it then is "Not supported"), so
# the choice is made again on every look.
ostrel_pipewire_defaults_set() {
  pactl set-default-sink ostrel_speakers 2>/dev/null && pactl set-default-source ostrel_microphone 2>/dev/null &&
    [ "$(pactl get-default-sink 2>/dev/null)" = ostrel_speakers ] &&
    [ "$(pactl get-default-source 2>/dev/null)" = ostrel_microphone ]
}

ostrel_start_pipewire() {
  local dir="$1"
  if [ ! -f /usr/share/wireplumber/main.lua.d/00-functions.lua ]; then
    echo "WirePlumber's configuration (0.4) is not in /usr/share/wireplumber; the tests' PipeWire cannot start." >&2
    return 1
  fi
  rm -rf "$dir/pipewire-config" "$dir/pipewire-state"
  ostrel_write_wireplumber_config "$dir/pipewire-config/wireplumber"
  ostrel_pipewire_piece "$dir" pipewire pipewire
  ostrel_wait_for_piece "$dir" pipewire test -S "$dir/runtime/pipewire-0" || return 1
  ostrel_pipewire_piece "$dir" wireplumber wireplumber
  ostrel_pipewire_piece "$dir" pipewire-pulse pipewire-pulse
  ostrel_wait_for_piece "$dir" pipewire-pulse ostrel_audio_server_answers || return 1
  ostrel_pipewire_devices "$dir"
}

# The test's devices, made in the PulseAudio service: they are its modules,
# so they end with it and are made again when it starts again.
ostrel_pipewire_devices() {
  local dir="$1"
  local fifo="$dir/runtime/microphone.fifo"
  # A tone that opened the pipe only after the service that ended had
  # removed it wrote a plain file there, which the pipe source refuses.
  [ -e "$fifo" ] && [ ! -p "$fifo" ] && rm -f "$fifo"
  pactl load-module module-null-sink sink_name=ostrel_speakers sink_properties=device.description=Speakers \
    >/dev/null || { echo "PipeWire made no null sink" >&2; return 1; }
  pactl load-module module-pipe-source source_name=ostrel_microphone "file=$fifo" format=s16le rate=48000 \
    channels=1 source_properties=device.description=Microphone >/dev/null ||
    { echo "PipeWire made no pipe source" >&2; return 1; }
  # As loud as PulseAudio's sine source (half the full scale; ffmpeg's sine
  # is an eighth). The pipe holds the writer back to the rate it is read at.
  ostrel_pipewire_piece "$dir" microphone-tone ffmpeg -nostdin -loglevel error \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -af volume=4 -f s16le -ac 1 -y "$fifo"
  ostrel_wait_for_piece "$dir" wireplumber ostrel_pipewire_defaults_set
}

# Ends the PulseAudio service, as a user's restart of it (SIGTERM) or a crash
# (SIGKILL) does, and waits until nothing answers on its socket; PipeWire and
# WirePlumber run on. The services' watch is told first that the service
# and the microphone's tone go on purpose: the tone, writing to the service's
# pipe, ends with it.
#   ostrel_end_pipewire_pulse DIR TERM|KILL
ostrel_end_pipewire_pulse() {
  local dir="$1" signal="$2" pid
  pid="$(cat "$dir/pipewire-pulse.pid" 2>/dev/null)"
  [ -n "$pid" ] || { echo "no PulseAudio service of PipeWire's in $dir" >&2; return 1; }
  : >"$dir/pipewire-pulse.restarting" && : >"$dir/microphone-tone.restarting" || return 1
  kill "-$signal" "$pid" 2>/dev/null || { echo "PipeWire's PulseAudio service had ended" >&2; return 1; }
  local deadline=$((SECONDS + $(ostrel_hang_limit_seconds)))
  while ostrel_audio_server_answers; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "PipeWire's PulseAudio service still answers" >&2; return 1; }
    sleep 0.1
  done
}

# Starts the PulseAudio service again on the same socket, with the test's
# devices as at the start, and ends the restart for the services' watch.
ostrel_restart_pipewire_pulse() {
  local dir="$1"
  ostrel_piece_alive "$dir" pipewire || { echo "PipeWire itself has ended" >&2; return 1; }
  # The tone ended with the service's pipe, unless it had not opened it yet.
  ostrel_stop_pid "$dir" microphone-tone
  ostrel_pipewire_piece "$dir" pipewire-pulse pipewire-pulse
  ostrel_wait_for_piece "$dir" pipewire-pulse ostrel_audio_server_answers || return 1
  ostrel_pipewire_devices "$dir" || return 1
  rm -f "$dir/pipewire-pulse.restarting" "$dir/microphone-tone.restarting"
}
