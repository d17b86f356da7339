# Sourced by the tests that need a real X display.
#
# start_xvfb <folder> <WxHxD>: starts a private Xvfb and exports DISPLAY once the server accepts
# clients. Xvfb picks a free display itself and names it on a descriptor, so tests running side
# by side never race for a number. -noreset keeps the server as it is when its last client
# leaves: a reset while the next client connects makes that client fail. Three attempts; on
# failure it prints the reason and returns 1. stop_xvfb ends the server.

xvfb_pid=""

# Polls a command for up to $1 tenths of a second.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

start_xvfb() {
  local folder=$1 screen=$2 attempt
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/install-deps.sh installs it)"; return 1; }
  for attempt in 1 2 3; do
    : >"$folder/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$folder/display" \
      >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    # The number is written once the server listens.
    if wait_for 200 test -s "$folder/display"; then
      export DISPLAY=":$(head -1 "$folder/display")"
      return 0
    fi
    stop_xvfb
  done
  echo "Xvfb did not start in 3 attempts; its last words:"
  sed 's/^/  xvfb: /' "$folder/xvfb.log"
  return 1
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
