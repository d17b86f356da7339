#!/usr/bin/env bash
# Starts the sample marketplace and opens Tessarine on it.
# With a display the program opens there and the script ends when its window is closed. Without
# one the program runs on a private Xvfb: the script clicks 刷新, waits for the collection to end,
# saves a screenshot of the window in out/ and says what happened.
# Usage: run-demo.sh <build folder> <port>
set -euo pipefail

build=${1:?usage: run-demo.sh <build folder> <port>}
port=${2:?usage: run-demo.sh <build folder> <port>}
root=$(cd "$(dirname "$0")/.." && pwd)
marketplace="$build/tools/sample-marketplace/sample-marketplace"
program="$build/app/tessarine"
title="Tessarine Powered By Velmo!"
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work"
# The demo keeps its shopper's list of the sample marketplace to itself, apart from the user's.
export XDG_DATA_HOME="$work/data"
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    stop_xvfb 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$marketplace" --port "$port" >"$work/marketplace.log" 2>&1 &
marketplace_pid=$!
pids+=("$marketplace_pid")
for _ in $(seq 100); do
    grep -q "listening on" "$work/marketplace.log" && break
    if ! kill -0 "$marketplace_pid" 2>/dev/null; then
        if grep -q "cannot listen" "$work/marketplace.log"; then
            echo "Port $port is taken by another program. Choose another: make run DEMO_PORT=$((port + 1))" >&2
        else
            cat "$work/marketplace.log" >&2
        fi
        exit 1
    fi
    sleep 0.1
done
grep -q "listening on" "$work/marketplace.log" || { echo "the sample marketplace did not start" >&2; exit 1; }
echo "The sample marketplace is at http://127.0.0.1:$port/ (make run DEMO_PORT=<port> picks another port)."

if [ -n "${DISPLAY:-}" ]; then
    echo "Tessarine opens on your display; press 刷新 to collect the offers, close the window to end."
    "$program"
    exit 0
fi

# No display: a private X server, as the tests start theirs.
source "$root/tests/xvfb.sh"
start_xvfb "$work" 1280x800x24 || exit 1

"$program" &
program_pid=$!
pids+=("$program_pid")
window=$(timeout 10 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
sleep 0.5

echo "No display: Tessarine runs on a private X server ($DISPLAY)."
# 刷新 sits in the right-hand panel (666, 2) at (11, 442), 80 × 22: click its middle.
xdotool mousemove --window "$window" $((666 + 11 + 40)) $((2 + 442 + 11)) click 1

# The collection has ended when the window above the status bar (whose clock keeps ticking)
# stays the same for two seconds; 20 seconds at most.
previous=""
stable=0
for _ in $(seq 40); do
    sleep 0.5
    current=$(import -window "$window" -crop 893x590+0+0 rgb:- 2>/dev/null | md5sum)
    if [ "$current" = "$previous" ]; then
        stable=$((stable + 1))
        [ "$stable" -ge 4 ] && break
    else
        stable=0
    fi
    previous=$current
done

# Select the second offer, a mobile flash sale, so the panel shows its picture and QR code:
# the grid stands at (12, 9), its header row and each data row 24 pixels high.
xdotool mousemove --window "$window" $((12 + 200)) $((9 + 24 + 24 + 12)) click 1
sleep 1.5

mkdir -p "$root/out"
shot="$root/out/tessarine-demo.png"
import -window "$window" "$shot"

# Esc closes the window and ends the program.
xdotool key --window "$window" Escape 2>/dev/null || true
for _ in $(seq 20); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && { echo "the program did not end within 2 seconds of Esc" >&2; exit 1; }

# The marketplace reports, as it ends, how many offers were read.
kill "$marketplace_pid"
wait "$marketplace_pid" 2>/dev/null || true
read_line=$(sed -n 's/^read: //p' "$work/marketplace.log")
echo "Pressed 刷新: Tessarine collected ${read_line:-an unknown number of offers} from the marketplace."
echo "Screenshot of the window with the second offer selected: $shot"
