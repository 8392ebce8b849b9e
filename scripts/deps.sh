#!/usr/bin/env bash
# Installs the Debian packages the game builds and runs with, if any are missing.
# Safe to run again: it installs only what is not there yet.
set -euo pipefail

packages=(
  build-essential clang libclang-rt-dev cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libsqlite3-dev libebur128-dev nlohmann-json3-dev libcpp-httplib-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth tzdata
  desktop-file-utils appstream
  # The browser build (scripts/web) and its test in a headless browser.
  emscripten dpkg-dev tcl chromium nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "fuselight: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "fuselight: installing ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
