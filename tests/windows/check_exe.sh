#!/usr/bin/env bash
# Checks the Windows program as it is handed out: a 64-bit GUI executable
# (no console window) whose imports are only DLLs that come with Windows, so
# it runs with nothing beside it.
#   tests/windows/check_exe.sh <Varnix.drive.exe>
set -euo pipefail
exe=$1
[ -f "$exe" ] || { echo "skipped: no $exe"; exit 77; }
failed=0
kind=$(file -b "$exe")
case "$kind" in
  "PE32+ executable (GUI) x86-64"*) echo "ok: $kind" ;;
  *) echo "FAIL: not a 64-bit Windows GUI program: $kind"; failed=1 ;;
esac
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=objdump
# The system DLLs of Windows 10 and later (lower case).
allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll ws2_32.dll
  bcrypt.dll crypt32.dll secur32.dll ncrypt.dll iphlpapi.dll msvcrt.dll wldap32.dll normaliz.dll
  shlwapi.dll comdlg32.dll dwmapi.dll userenv.dll version.dll winmm.dll rpcrt4.dll ntdll.dll "
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$dlls" ] || { echo "FAIL: no imports read from $exe"; failed=1; }
for dll in $dlls; do
  case "$dll" in
    api-ms-win-*.dll) echo "ok: $dll (Windows API set)"; continue ;;
  esac
  if tr -s ' \n' '\n\n' <<<"$allowed" | grep -qxF -- "$dll"; then
    echo "ok: $dll"
  else
    echo "FAIL: $dll does not come with Windows"
    failed=1
  fi
done
exit $failed
