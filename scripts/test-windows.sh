#!/usr/bin/env bash
# The Windows lane: installs what it needs, builds both sysroots and the target's
# dependencies once into a cache outside the build tree (one folder per set of Debian
# versions, reused by later runs) and sets up the emulated Arm64 Wine there
# (windows/arm64-wine.sh), then configures and builds both Windows targets, the extension
# modules included (linked against an import library of python311.dll; no Windows Python
# can be had here to run them), checks what every program and module imports, and runs
# the x86_64 suites under the machine's Wine and the aarch64 suites under the emulated
# one, both through CTest. Any failure on either target fails the lane. Extra arguments
# go to both ctest runs.
#   TARVELLE_WINDOWS_CACHE  the cache (default ~/.cache/tarvelle-windows)
#   TARVELLE_WINDOWS_BUILD  the build folders' parent (default dist/windows)
#   TARVELLE_WINDOWS_RUN=0  builds and checks only
#   TARVELLE_ARM64_JOBS     tests run at once under emulation (default 8)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
cache=${TARVELLE_WINDOWS_CACHE:-$HOME/.cache/tarvelle-windows}
builds=${TARVELLE_WINDOWS_BUILD:-dist/windows}
jobs=${TARVELLE_JOBS:-$(nproc)}
export TARVELLE_JOBS=$jobs
start=$SECONDS

# One lane at a time installs and sets up the cache (two would run apt at once and build
# the same sysroot folder at once); a lane that waited finds it done. Released before the
# builds.
mkdir -p "$cache"
exec {setup_lock}>"$cache/setup.flock"
flock -n "$setup_lock" || { echo "waiting for another lane's set-up of $cache" >&2; flock "$setup_lock"; }
bash scripts/windows/install.sh
key=$(bash scripts/windows/sources.sh "$cache/sources")
root=$cache/$key
for arch in x86_64 aarch64; do
  if [ ! -e "$root/$arch.done" ]; then
    rm -rf "$root/$arch" "$root/work/$arch"
    bash scripts/windows/sysroot.sh $arch "$cache/sources" "$root/$arch" "$root/work/$arch"
    bash scripts/windows/deps.sh $arch "$cache/sources" "$root/$arch" "$root/work/$arch"
    cp "$cache/sources/last-key" "$root/KEY"
    touch "$root/$arch.done"
  fi
done
python_include=$(bash scripts/windows/python-headers.sh "$cache/sources" "$cache")
# The emulated Arm64 Wine (Debian's arm64 Wine under qemu), set up once into the cache.
arm64_wine=$(bash scripts/windows/arm64-wine.sh "$cache")
exec {setup_lock}>&-
echo "sysroots and the Arm64 Wine ready after $((SECONDS - start)) s" >&2

python=$(python3 -c "import sys; print(sys.executable)")
for arch in x86_64 aarch64; do
  build=$builds/$arch
  emulator=wine
  [ "$arch" = aarch64 ] && emulator=$arm64_wine/wine
  if [ ! -f "$build/build.ninja" ] ||
     ! grep -qxF "TARVELLE_WINDOWS_PYTHON_INCLUDE:PATH=$python_include" "$build/CMakeCache.txt" ||
     ! grep -qxF "CMAKE_CROSSCOMPILING_EMULATOR:STRING=$emulator" "$build/CMakeCache.txt"; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/$arch-w64-mingw32.cmake" \
          -DTARVELLE_WINDOWS_SYSROOT="$root/$arch" -DPython_EXECUTABLE="$python" \
          -DTARVELLE_WINDOWS_PYTHON_INCLUDE:PATH="$python_include" \
          -DTS_CACHE="$here/dist/tree-sitter" -DCMAKE_CROSSCOMPILING_EMULATOR:STRING="$emulator" >/dev/null
  fi
  cmake --build "$build" -j "$jobs" -- -k 0
done
echo "both targets built after $((SECONDS - start)) s" >&2

# Every program and extension module of each target is a PE32+ file of its machine. A
# program may import only the system's own DLLs (the C runtime's api sets included: the
# C++ runtime and the dependencies are linked in); a module also python311.dll, every name
# of which it takes must be one that the interpreter's Windows headers declare for export.
python3 scripts/windows/check_binaries.py "$python_include" "$builds/x86_64" "$builds/aarch64"

[ "${TARVELLE_WINDOWS_RUN:-1}" = 1 ] || exit 0
# Each target's suites run under its own Wine, headless, in a throw-away prefix whose
# debugger is cleared so that a crash on any thread exits non-zero; the prefix is warmed
# before test discovery. Wine's servers are ended, and the prefixes removed, on any exit.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
prefixes=()
cleanup() {
  local entry
  for entry in "${prefixes[@]}"; do
    WINEPREFIX=${entry%%|*} timeout 60 "${entry#*|}" -k >/dev/null 2>&1 || true
    rm -rf "${entry%%|*}"
  done
}
trap cleanup EXIT
# suites ARCH WINE WINESERVER JOBS [CTEST ARGS...]: runs one target's suites; every test
# passes or is skipped for a reason it states (what that Wine cannot do).
suites() {
  local arch=$1 wine=$2 server=$3 jobs=$4 try listed=no
  shift 4
  export WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-wine-$arch.XXXXXX")
  prefixes+=("$WINEPREFIX|$server")
  timeout 300 "$wine" cmd /c exit >/dev/null 2>&1 || true
  timeout 300 "$server" -w
  timeout 120 "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /t REG_SZ /d '' /f >/dev/null 2>&1
  "$server" -p 600 || true
  # The test lists first, one program at a time: GoogleTest's discovery gives each program
  # a time limit, which a Wine start beside running tests can miss. A list once made is
  # kept until its program changes, so a retry lists only the programs that missed.
  for try in 1 2 3; do
    if ctest --test-dir "$builds/$arch" -N >/dev/null 2>&1; then listed=yes; break; fi
    echo "[$arch] a suite missed its listing time (try $try)" >&2
  done
  [ "$listed" = yes ] || { echo "[$arch] the suites could not be listed under Wine" >&2; return 1; }
  local suite_start=$SECONDS status=0
  ctest --test-dir "$builds/$arch" -j "$jobs" --timeout 600 --output-on-failure "$@" || status=$?
  echo "[$arch] suites $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - suite_start)) s" >&2
  timeout 60 "$server" -k >/dev/null 2>&1 || true
  return "$status"
}
status=0
suites x86_64 wine wineserver "$jobs" "$@" || status=1
# Arm64 under emulation: its tests are mostly waiting on qemu, so eight at a time.
suites aarch64 "$arm64_wine/wine" "$arm64_wine/wineserver" "${TARVELLE_ARM64_JOBS:-8}" "$@" || status=1
echo "Windows lane: $([ "$status" -eq 0 ] && echo passed || echo FAILED) after $((SECONDS - start)) s" >&2
exit "$status"
