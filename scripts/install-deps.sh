#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need, when
# they are missing. Safe to run again: it only calls apt-get for what is absent.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  # libraries
  libsndfile1-dev libmpg123-dev libvorbis-dev nlohmann-json3-dev libicu-dev
  # plug-in interfaces, window, GUI toolkit and font
  dpf-source juce-modules-source-data libimgui-dev libstb-dev fonts-dejavu-core
  libx11-dev libxcursor-dev libxfixes-dev libxrandr-dev libxext-dev libgl-dev
  # tests, sanitizers, fuzzing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # the format and tidy checks
  clang-format clang-tidy
  # GUI tests and the file dialog; Mesa's software GL (llvmpipe) for the editor in Xvfb
  xvfb xdotool x11-utils imagemagick zenity libgl1-mesa-dri libglx-mesa0
  # a reader of the tool's piped WAV
  sox
  # the Windows build (scripts/build-windows.sh): mingw-w64, the libraries from
  # Debian's source packages and their autotools builds, GoogleTest's sources, Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev autoconf automake libtool
  make googletest wine64
  # the packages: the Windows installer (makensis) and the Debian package's check
  nsis lintian
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
