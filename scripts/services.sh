#!/usr/bin/env bash
# Starts what the tests need when it is not already running: an X display
# (Xvfb) and a PulseAudio daemon with a null sink for system audio and a
# sine source for a microphone. Sourced by scripts/test.sh; exports DISPLAY,
# XDG_RUNTIME_DIR and PULSE_SERVER for the tests.

ostrel_start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  export DISPLAY=:${OSTREL_DISPLAY_NUMBER:-97}
  if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp +extension RANDR >/tmp/ostrel-xvfb.log 2>&1 &
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start (see /tmp/ostrel-xvfb.log)"; return 1; }
}

ostrel_start_pulse() {
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/ostrel-runtime-$(id -u)}"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
  if pactl info >/dev/null 2>&1; then
    return 0
  fi
  local config="$XDG_RUNTIME_DIR/ostrel-pulse.pa"
  cat > "$config" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=ostrel_speakers sink_properties=device.description=Speakers
load-module module-sine-source source_name=ostrel_microphone frequency=440
set-default-sink ostrel_speakers
set-default-source ostrel_microphone
PA
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n -F "$config" \
    --log-target=file:/tmp/ostrel-pulse.log >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start (see /tmp/ostrel-pulse.log)"; return 1; }
}

ostrel_start_xvfb
ostrel_start_pulse
