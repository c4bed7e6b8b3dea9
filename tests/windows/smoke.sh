#!/usr/bin/env bash
# Smoke test of the Windows program under Wine: it serves a generated game
# installation (paths given as Windows paths) with the same levels and
# vehicles as the Linux program, a thumbnail, settings that are saved and read
# back, and ends with exit code 0 on /api/quit; all of it in a folder whose
# name is not ASCII.
#   tests/windows/smoke.sh <Varnix.drive.exe> <Linux build folder>
set -euo pipefail
exe=$1
linux=$2
wine=${VARNIX_WINE:-/usr/lib/wine/wine64}
if [ ! -f "$exe" ]; then
  echo "skipped: no Windows build ($exe; bash scripts/build-windows makes it)"
  exit 77
fi
if [ ! -x "$linux/make_fake_install" ] || [ ! -x "$linux/varnix-drive" ] || [ ! -x "$wine" ]; then
  echo "skipped: needs the Linux build in $linux and $wine"
  exit 77
fi
# A folder name beyond ASCII, as a Windows account name often is ("Jürgen",
# "Игорь"): paths from the environment, the catalogue and the data folder
# must all name the same files.
work=$(mktemp -d "${TMPDIR:-/tmp}/varnix-wine-smoke Jürgen Игорь.XXXXXX")
# Wine names Linux files in the locale's character set.
export LC_ALL=C.UTF-8
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${VARNIX_KEEP_SMOKE:-}" ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; tail -20 "$f" >&2; done; exit 1; }

"$linux/make_fake_install" "$work/inst" small >/dev/null
# Every outside service at a closed loopback port: nothing leaves the machine.
for s in VRNX_BEAMMP_BACKEND VRNX_BEAMNG_SITE VRNX_UPDATE_URL VRNX_ONLINE_COUNTER VRNX_CODE_HOST VRNX_IP_ECHO; do
  export "$s=https://127.0.0.1:9/"
done
export VRNX_SSDP=127.0.0.1:9

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
get() { curl -sS --compressed --max-time 60 "http://127.0.0.1:$1$2"; }
wait_listening() {  # port pid
  for _ in $(seq 1 600); do
    get "$1" /api/status >/dev/null 2>&1 && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
wait_loaded() {  # port
  for _ in $(seq 1 600); do
    get "$1" /api/status | python3 -c 'import json,sys; sys.exit(0 if json.load(sys.stdin)["loaded"] else 1)' && return 0
    sleep 0.5
  done
  return 1
}

# The Linux program's answers for the same installation.
lport=$(free_port)
VRNX_GAMEPATH="$work/inst/BeamNG.drive" VRNX_USERPATH="$work/inst/user" VRNX_DATA="$work/linux-data" \
  "$linux/varnix-drive" -nobrowser -addr "127.0.0.1:$lport" >"$work/linux.log" 2>&1 &
lpid=$!
pids+=("$lpid")
wait_listening "$lport" "$lpid" || fail "Linux program did not start"
wait_loaded "$lport" || fail "Linux program did not load"
get "$lport" /api/levels >"$work/levels.linux"
get "$lport" /api/vehicles >"$work/vehicles.linux"
curl -sS -X POST "http://127.0.0.1:$lport/api/quit" >/dev/null
wait "$lpid" || true

# The Windows program in a Wine prefix of its own.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }
wport=$(free_port)
VRNX_GAMEPATH="$(winpath "$work/inst/BeamNG.drive")" VRNX_USERPATH="$(winpath "$work/inst/user")" \
  VRNX_DATA="$(winpath "$work/win-data")" \
  "$wine" "$exe" -nobrowser -addr "127.0.0.1:$wport" >"$work/windows.log" 2>&1 &
wpid=$!
pids+=("$wpid")
wait_listening "$wport" "$wpid" || fail "Windows program did not start"
wait_loaded "$wport" || fail "Windows program did not load"

get "$wport" /api/status >"$work/status.windows"
python3 - "$work/status.windows" "$work/inst" <<'PY' || fail "status"
import json, sys
s = json.load(open(sys.argv[1]))
inst = "Z:" + sys.argv[2].replace("/", "\\")
assert s["gameFound"], s
assert s["gamePath"].rstrip("\\").lower() == (inst + "\\BeamNG.drive").lower(), s["gamePath"]
assert s["userPath"].rstrip("\\").lower() == (inst + "\\user").lower(), s["userPath"]
assert s["levels"] > 0 and s["vehicles"] > 0, s
assert s["version"], s
PY
get "$wport" /api/levels >"$work/levels.windows"
get "$wport" /api/vehicles >"$work/vehicles.windows"
python3 - "$work" <<'PY' || fail "levels or vehicles differ from the Linux program's"
import json, sys
w = sys.argv[1]
for what in ("levels", "vehicles"):
    a = json.load(open(f"{w}/{what}.linux"))
    b = json.load(open(f"{w}/{what}.windows"))
    assert a == b, what
    assert len(a) > 0, what
PY
level=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["id"])' "$work/levels.windows")
code=$(curl -sS -o "$work/thumb" -w '%{http_code} %{content_type}' "http://127.0.0.1:$wport/api/levelimg?id=$level&i=0&w=128")
case "$code" in 200\ image/*) ;; *) fail "thumbnail: $code" ;; esac
[ -s "$work/thumb" ] || fail "thumbnail empty"
# The thumbnail went into the cache through the one-step replace.
[ -n "$(find "$work/win-data/cache" -type f -name '*.jpg' 2>/dev/null | head -1)" ] || fail "no thumbnail in the cache"

# Settings are saved and read back.
curl -sS -X POST -H 'Content-Type: application/json' --data '{"language":"fr","accent":"#123456"}' \
  "http://127.0.0.1:$wport/api/settings" >/dev/null
get "$wport" /api/settings | python3 -c '
import json, sys
s = json.load(sys.stdin)
assert s["language"] == "fr" and s["accent"] == "#123456", s' || fail "settings not read back"
[ -f "$work/win-data/settings.json" ] || fail "settings.json not written"

curl -sS -X POST "http://127.0.0.1:$wport/api/quit" >/dev/null
status=0
wait "$wpid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after /api/quit"
echo "Windows smoke test: 1 passed, 0 failed"
