#!/usr/bin/env bash
# Runs a command on a private Xvfb (see xvfb.sh); fails, saying why, when the server cannot start.
# Usage: run_on_xvfb.sh <WxHxD> <command> [arguments]
set -u
source "$(dirname "$0")/xvfb.sh"
screen=$1
shift
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
start_xvfb "$work" "$screen" || { echo "FAIL: no X display for the test"; exit 1; }
"$@"
