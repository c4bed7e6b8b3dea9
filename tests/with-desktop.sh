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
wm_log=""
stop() { kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; }
trap 'stop' EXIT
trap 'exit 130' INT TERM

# Wait for the server's socket (up to 10 s).
for _ in $(seq 100); do
  [ -S "/tmp/.X11-unix/X$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "$0: Xvfb did not start on $display" >&2; exit 70; }
  sleep 0.1
done

# The window manager runs under a keeper that starts it again should it end:
# every desktop test needs it, and one that vanished silently would show up
# only as windows that never get the focus. Its output is kept for the report.
wm_log=$(mktemp -t varnix-wm.XXXXXX)
wm_stop="$wm_log.stop"
(
  while [ ! -e "$wm_stop" ]; do
    DISPLAY="$display" openbox --sm-disable >>"$wm_log" 2>&1 &
    echo $! >"$wm_log.pid"
    wait $!
    status=$?
    [ -e "$wm_stop" ] && break
    echo "with-desktop: openbox ended (status $status) at $(date +%T); started again" >>"$wm_log"
    sleep 0.5
  done
) &
wm_pid=$!
stop() {
  touch "$wm_stop"
  [ -s "$wm_log.pid" ] && kill "$(cat "$wm_log.pid")" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if grep -q "^with-desktop:" "$wm_log"; then
    echo "with-desktop: the window manager did not run throughout; its output:" >&2
    cat "$wm_log" >&2
  fi
  rm -f "$wm_log" "$wm_stop" "$wm_log.pid"
}

# The window manager is ready once its check window names it.
wm_ready() {
  local id
  id=$(DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')
  [ -n "$id" ] && DISPLAY="$display" xprop -id "$id" _NET_WM_NAME >/dev/null 2>&1
}
for _ in $(seq 200); do
  wm_ready && break
  sleep 0.1
done
if ! wm_ready; then
  echo "with-desktop: openbox did not come up on $display; its output:" >&2
  cat "$wm_log" >&2
fi

DISPLAY="$display" "$@"
