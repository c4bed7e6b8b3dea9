#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
#   fuzz/run.sh [seconds-per-target] [target...]     default: 60 s, all targets
#
# Build and corpus live in build-fuzz/ (FUZZ_BUILD to change); findings are
# written there as crash-*, leak-*, timeout-* or oom-* files and end the run
# with a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ljson archive metacache)
build=${FUZZ_BUILD:-$here/../build-fuzz}
cxx=${FUZZ_CXX:-clang++-16}
# The fuzzers need clang with its sanitizer runtimes, which nothing else does.
if ! command -v "$cxx" >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends clang-16 libclang-rt-16-dev
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

# Readable stack traces in findings.
for symbolizer in "$(command -v llvm-symbolizer || true)" /usr/lib/llvm-16/bin/llvm-symbolizer; do
  if [ -x "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; break; fi
done

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
           -artifact_prefix="$build/findings/$target-")
  [ -f "$here/$target.dict" ] && options+=(-dict="$here/$target.dict")
  echo "== $target: $seconds s"
  if ! "$build/${target}_fuzz" "${options[@]}" "$corpus" "$here/seeds/$target"; then
    echo "== $target: FOUND A PROBLEM (see $build/findings)" >&2
    status=1
  fi
done
exit $status
