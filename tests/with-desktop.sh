#!/usr/bin/env bash
# Runs a command on a virtual desktop: Xvfb with the openbox window manager.
#   tests/with-desktop.sh build/tests/varnix_tests --gtest_filter='...'
# The display number comes from VARNIX_TEST_DISPLAY (default: the first free
# one from :99 up). Xvfb and openbox are stopped afterwards; the command's
# exit status is passed on.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 64
fi
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is not installed (scripts/install-deps)" >&2; exit 69; }
done

number=${VARNIX_TEST_DISPLAY:-}
if [ -z "$number" ]; then
  number=99
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
fi
display=":$number"

Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap stop EXIT
trap 'exit 130' INT TERM

# Wait for the server's socket (up to 10 s).
for _ in $(seq 100); do
  [ -S "/tmp/.X11-unix/X$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "$0: Xvfb did not start on $display" >&2; exit 70; }
  sleep 0.1
done

DISPLAY="$display" openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 100); do
  DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

DISPLAY="$display" "$@"
