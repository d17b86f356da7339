#!/usr/bin/env bash
# Minimises a window with a TrayControl on a private X display with a tray panel, and brings
# it back by a left click, a double click and the icon menu's 显示窗口; the menu's 我的清单…, 刷新
# and 停止 are asked of the window while it stays in the tray, and its 退出 ends the program.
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

# Moves the window to a corner, minimises it and leaves the pointer on its icon.
to_tray() {
  local name=$1
  send move 5 5
  wait_for 50 window_at 5 5 || fail "$name: the window did not move to the corner"
  send minimise
  wait_for 50 window_hidden || fail "$name: minimising did not hide the window"
  wait_for 50 icon_shown || fail "$name: no icon in the tray"
  # The icon's absolute place is the last pair of numbers: +x+y of its top-left corner.
  local geometry
  geometry=$(icon_line | grep -o '[0-9]*x[0-9]*+-*[0-9]*+-*[0-9]* *+-*[0-9]*+-*[0-9]*$')
  ix=$(awk '{split($2, a, "+"); print a[2]}' <<<"$geometry")
  iy=$(awk '{split($2, a, "+"); print a[3]}' <<<"$geometry")
  xdotool mousemove $((ix + 5)) $((iy + 5))
}
ix=0 iy=0

check_restored() {
  local name=$1
  wait_for 50 window_shown || fail "$name: the window did not come back"
  wait_for 50 window_at "$centre_x" "$centre_y" || fail "$name: the window is not centred"
  wait_for 50 icon_gone || fail "$name: the icon stayed"
  sync_probe
  window_shown && icon_gone || fail "$name: the state changed after the restore"
  echo "PASS: $name"
}

check_round() {
  local name=$1 clicks=$2 button=$3
  to_tray "$name"
  # Hovering a moment and a middle click leave it in the tray.
  xdotool sleep 0.2 click 2
  sync_probe
  window_hidden && icon_shown || fail "$name: hovering or a middle click restored the window"
  xdotool click --repeat "$clicks" --delay 80 "$button"
  check_restored "$name"
}

entries_before=0
probe_gone() {
  local state
  state=$(ps -o stat= -p "$probe_pid" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}

# The menu is open and has told where its entries are: each try asks again (an open menu answers
# a sync with them) without waiting, since wait_for cannot run inside wait_for.
menu_placed() {
  syncs=$((syncs + 1))
  send sync
  [ "$(grep -c '^entry 1 at ' "$work/probe.log")" -gt "$entries_before" ]
}

# Opens the icon's menu with a right click and clicks its entry number $2 (from 1).
choose_from_menu() {
  local name=$1 entry=$2
  # An earlier menu may have told its entries more than once: only a new answer counts.
  entries_before=$(grep -c '^entry 1 at ' "$work/probe.log")
  # Under a heavy load the menu now and then closes as soon as it opens (the probe says "menu
  # hidden" before any entry); a user clicks again, and so does this.
  local attempt
  for attempt in 1 2 3; do
    xdotool mousemove $((ix + 5)) $((iy + 5)) click 3
    wait_for 50 menu_placed && break
    [ "$attempt" -eq 3 ] && fail "$name: three right clicks opened no menu that stayed"
  done
  sync_probe
  window_hidden && icon_shown || fail "$name: the right click restored the window"
  local at
  at=$(grep "^entry $entry at " "$work/probe.log" | tail -1 | cut -d' ' -f4-)
  xdotool mousemove $at click 1
}

asked() { grep -q "^$1\$" "$work/probe.log"; }

check_round "a left click brings the window back centred" 1 1
check_round "a double click brings the window back once" 2 1

name="the menu's 显示窗口 brings the window back centred"
to_tray "$name"
choose_from_menu "$name" 1
check_restored "$name"

name="the menu's 我的清单…, 刷新 and 停止 are asked while the window stays in the tray"
to_tray "$name"
choose_from_menu "$name" 2
wait_for 50 asked "list asked" || fail "$name: 我的清单 was not asked"
choose_from_menu "$name" 3
wait_for 50 asked "refresh asked" || fail "$name: 刷新 was not asked"
choose_from_menu "$name" 4
wait_for 50 asked "stop asked" || fail "$name: 停止 was not asked"
sync_probe
window_hidden && icon_shown || fail "$name: the window left the tray"
echo "PASS: $name"

name="the menu's 退出 ends the program"
choose_from_menu "$name" 5
wait_for 50 probe_gone || fail "$name: the program did not end"
echo "PASS: $name"
exit 0
