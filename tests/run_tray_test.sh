#!/usr/bin/env bash
# Minimises a window with a TrayControl on a private X display with a tray panel, and brings
# it back by a left click, a right click and a double click on its icon.
# Usage: run_tray_test.sh <probe executable>. Exit 0 passed, 1 failed (with the reason, also when
# Xvfb or the tray panel cannot be started).
set -u
source "$(dirname "$0")/xvfb.sh"
probe=$1
width=1280 height=1024
window_w=300 window_h=200
title=TessarineTrayProbe
class=$(basename "$probe") # the probe's windows carry its name as their class

work=$(mktemp -d)
pids=()
cleanup() {
  exec 7>&- 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() { echo "FAIL: $*"; [ -s "$work/probe.log" ] && sed 's/^/  probe: /' "$work/probe.log"; exit 1; }

for tool in trayer xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh --tests installs it)"
done

unset DISPLAY
start_xvfb "$work" "${width}x${height}x24" || fail "no X display"
# The tray is reached through X alone, never through a session bus.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

tray_panel() { xwininfo -root -tree 2>/dev/null | grep -q '"panel": ("panel" "trayer")'; }
start_trayer() {
  local attempt
  for attempt in 1 2 3; do
    trayer --edge top --align right --widthtype pixel --width 120 --height 32 --SetDockType false \
      >"$work/trayer.log" 2>&1 &
    local pid=$!
    wait_for 100 tray_panel && { pids+=("$pid"); return 0; }
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 1
}
start_trayer || fail "trayer did not start in 3 attempts: $(cat "$work/trayer.log")"

mkfifo "$work/commands"
"$probe" <"$work/commands" >"$work/probe.log" 2>&1 &
pids+=($!)
probe_pid=${pids[-1]}
exec 7>"$work/commands"
send() { echo "$*" >&7; }

window_shown() { xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
window_hidden() { ! window_shown; }
# The icon is the probe's window embedded in the tray panel.
icon_line() { xwininfo -root -tree 2>/dev/null | sed -n '/"panel": ("panel" "trayer")/,$p' | grep "(\"$class\"" | head -1; }
icon_shown() { [ -n "$(icon_line)" ]; }
icon_gone() { ! icon_shown; }
window_at() {
  local info
  info=$(xwininfo -name "$title" 2>/dev/null) || return 1
  local x y
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  [ "$x" = "$1" ] && [ "$y" = "$2" ]
}

wait_for 200 window_shown || {
  kill -0 "$probe_pid" 2>/dev/null || { wait "$probe_pid"; [ $? -eq 3 ] && fail "the probe found no notification area"; }
  fail "the window never appeared"
}

# Returns once the probe has handled every event sent before: the answer to a negative check.
syncs=0
synced() { [ "$(grep -c '^synced$' "$work/probe.log")" -ge "$syncs" ]; }
sync_probe() {
  syncs=$((syncs + 1))
  send sync
  wait_for 100 synced || fail "the probe did not answer"
}

centre_x=$(((width - window_w) / 2))
centre_y=$(((height - window_h) / 2))

# An ordinary move neither hides the window nor shows an icon.
send move 20 30
wait_for 50 window_at 20 30 || fail "the window did not move"
sync_probe
window_shown || fail "an ordinary move hid the window"
icon_gone || fail "an ordinary move showed an icon"

check_round() {
  local name=$1 clicks=$2 button=$3
  send move 5 5
  wait_for 50 window_at 5 5 || fail "$name: the window did not move to the corner"
  send minimise
  wait_for 50 window_hidden || fail "$name: minimising did not hide the window"
  wait_for 50 icon_shown || fail "$name: no icon in the tray"
  # The icon's absolute place is the last pair of numbers: +x+y of its top-left corner.
  local geometry ix iy
  geometry=$(icon_line | grep -o '[0-9]*x[0-9]*+-*[0-9]*+-*[0-9]* *+-*[0-9]*+-*[0-9]*$')
  ix=$(awk '{split($2, a, "+"); print a[2]}' <<<"$geometry")
  iy=$(awk '{split($2, a, "+"); print a[3]}' <<<"$geometry")
  # Hovering a moment and a middle click leave it in the tray.
  xdotool mousemove $((ix + 5)) $((iy + 5)) sleep 0.2 click 2
  sync_probe
  window_hidden && icon_shown || fail "$name: hovering or a middle click restored the window"
  xdotool click --repeat "$clicks" --delay 80 "$button"
  wait_for 50 window_shown || fail "$name: the window did not come back"
  wait_for 50 window_at "$centre_x" "$centre_y" || fail "$name: the window is not centred"
  wait_for 50 icon_gone || fail "$name: the icon stayed"
  sync_probe
  window_shown && icon_gone || fail "$name: the state changed after the restore"
  echo "PASS: $name"
}

check_round "a left click brings the window back centred" 1 1
check_round "a right click brings the window back centred" 1 3
check_round "a double click brings the window back once" 2 1

send quit
exit 0
