#!/usr/bin/env bash
# Runs the unit tests built for Windows under Wine, through the cross build's
# own CTest entry (VARNIX_WINDOWS_TESTS=ON scripts/build-windows builds them).
#   tests/windows/unit_tests.sh <the Windows build folder>
set -euo pipefail
dir=$1
[ -f "$dir/varnix_tests.exe" ] || { echo "skipped: no $dir/varnix_tests.exe"; exit 77; }
exec ctest --test-dir "$dir" -R '^WindowsUnitTests$' --output-on-failure
