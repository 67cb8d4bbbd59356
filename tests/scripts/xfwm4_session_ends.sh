#!/usr/bin/env bash
# The xfwm4 session of the test desktops (tests/xdisplay/xfwm4-session.sh)
# takes its bus, its settings daemon and the window manager along however it
# ends: a test program that dies ends it with SIGKILL, which runs no trap.
# Run on a display of its own (scripts/own-services.sh).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh" --functions
# Half the hang limit for each wait, so that a hang is reported (and what
# was left running is ended) before the test runner's limit.
limit=$(($(ostrel_hang_limit_seconds) / 2))

bash "$root/tests/xdisplay/xfwm4-session.sh" --compositor=off </dev/null >/dev/null 2>&1 &
session=$!
deadline=$((SECONDS + limit))
until pgrep -P "$session" -x xfwm4 >/dev/null; do
  if ! ostrel_pid_alive "$session"; then
    echo "FAILED: the xfwm4 session ended before the window manager ran"
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "FAILED: the window manager did not run within ${limit} s"
    kill "$session"
    exit 1
  fi
  sleep 0.1
done
read -r -a pieces <<<"$(pgrep -P "$session" | tr '\n' ' ')"
echo "the session $session runs: $(ps -o comm= -p "$(IFS=,; echo "${pieces[*]}")" | tr '\n' ' ')"

kill -KILL "$session"
deadline=$((SECONDS + limit))
left=("${pieces[@]}")
while [ ${#left[@]} -gt 0 ] && [ "$SECONDS" -lt "$deadline" ]; do
  running=()
  for pid in "${left[@]}"; do
    ostrel_pid_alive "$pid" && running+=("$pid")
  done
  left=(${running[@]+"${running[@]}"})
  [ ${#left[@]} -eq 0 ] || sleep 0.1
done
if [ ${#left[@]} -gt 0 ]; then
  echo "FAILED: still running ${limit} s after the session was killed:"
  ps -o pid=,args= -p "$(IFS=,; echo "${left[*]}")"
  kill "${left[@]}" 2>/dev/null
  exit 1
fi
echo "every piece of the session ended with it"
