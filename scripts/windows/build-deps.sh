#!/usr/bin/env bash
# Builds the Windows (x86-64, mingw-w64) libraries the plug-in, the tool and the
# tests link, from Debian 12's own source packages at Debian 12's versions, into a
# cache outside the source tree. A second run with the same recipe reuses them.
# Also fetches Dear ImGui's source package into the same cache, for the editor.
#
#   scripts/windows/build-deps.sh     prints the prefix of the built libraries
#
# The Debian packages it needs are installed by scripts/install-deps.sh --windows.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/../../cmake/mingw-w64-x86_64.cmake"
jobs="${ZELVO_JOBS:-$(nproc)}"

# Source package = version, as in Debian 12 (bookworm and its security updates).
pins=(
  libogg=1.3.5-3
  libvorbis=1.3.7-1
  flac=1.4.2+ds-2
  opus=1.3.1-3
  mpg123=1.31.2-1+deb12u1
  lame=3.100-6
  libsndfile=1.2.0-1+deb12u1
  imgui=1.86+ds-1
)

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/zelvo-win64-deps"
# The key changes with the recipe (this script, the toolchain file) and the compiler.
key=$({ cat "$0" "$toolchain"; x86_64-w64-mingw32-gcc-posix --version | head -n 1;
        dpkg-query -W -f='${Version}\n' googletest nlohmann-json3-dev; } | sha256sum | cut -c1-16)
root="$cache_root/$key"
prefix="$root/prefix"
if [ -f "$root/complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "[win64 deps] $*" >&2; }
rm -rf "$root"
mkdir -p "$root/src" "$root/build" "$prefix"

# ---- Source packages through apt, with a deb-src entry derived from the machine's
# own Debian sources, kept in an apt state of this cache's own.
apt_dir="$cache_root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/empty.list"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  # deb822 stanzas: every one that serves binary packages, again for sources.
  awk 'BEGIN { RS = ""; FS = "\n" }
       { out = ""; binary = 0
         for (i = 1; i <= NF; i++) {
           line = $i
           if (line ~ /^Types:/) { if (line ~ /[ \t]deb([ \t]|$)/) binary = 1; line = "Types: deb-src" }
           out = out line "\n" }
         if (binary) printf "%s\n", out }' /etc/apt/sources.list.d/debian.sources \
    >"$apt_dir/sources.list.d/zelvo-deb-src.sources"
elif [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
    >"$apt_dir/sources.list.d/zelvo-deb-src.list"
else
  echo "No Debian sources entry found to derive a deb-src entry from" >&2
  exit 1
fi
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/empty.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
log "updating the source package lists"
apt-get "${apt_options[@]}" -qq update

downloads="$cache_root/downloads"
mkdir -p "$downloads"
# Unpacks the source package into $root/src/<package> and prints that folder.
fetch_source() {
  local pin="$1" package="${1%%=*}" version="${1#*=}"
  local dsc="$downloads/${package}_${version#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    log "fetching $pin"
    # Some uploads list an upstream signature (.asc) that the archive no longer has:
    # apt then fails on that file alone. The files apt did fetch were checked
    # against the signed index; a missing .asc is not an error.
    (cd "$downloads" && apt-get "${apt_options[@]}" -qq source --download-only "$pin" >/dev/null 2>&1) || true
    [ -f "$dsc" ] || { echo "Could not fetch the source package $pin" >&2; exit 1; }
    local file
    for file in $(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' "$dsc"); do
      case "$file" in
        *.asc) ;;
        *) [ -f "$downloads/$file" ] || { echo "Source package $pin lacks $file" >&2; exit 1; } ;;
      esac
    done
  fi
  # Hashes were checked by apt; --no-check lets a missing .asc pass.
  rm -rf "$root/src/$package"
  dpkg-source --no-check -x "$dsc" "$root/src/$package" >/dev/null
  echo "$root/src/$package"
}

cmake_build() {
  local name="$1" source="$2"
  shift 2
  log "building $name"
  cmake -S "$source" -B "$root/build/$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZELVO_WIN64_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >"$root/build/$name.log" 2>&1 ||
    { tail -n 40 "$root/build/$name.log" >&2; exit 1; }
  cmake --build "$root/build/$name" -j "$jobs" >>"$root/build/$name.log" 2>&1 &&
    cmake --install "$root/build/$name" >>"$root/build/$name.log" 2>&1 ||
    { tail -n 40 "$root/build/$name.log" >&2; exit 1; }
}

declare -A source_of
for pin in "${pins[@]}"; do
  source_of[${pin%%=*}]=$(fetch_source "$pin")
done

cmake_build libogg "${source_of[libogg]}" -DINSTALL_DOCS=OFF
cmake_build libvorbis "${source_of[libvorbis]}"
cmake_build flac "${source_of[flac]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF \
  -DWITH_FORTIFY_SOURCE=OFF
# Static libraries with autotools, outside the source tree.
autotools_build() {
  local name="$1" source="$2"
  shift 2
  log "building $name"
  mkdir -p "$root/build/$name"
  (
    cd "$root/build/$name"
    "$source/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" --enable-static \
      --disable-shared CC=x86_64-w64-mingw32-gcc-posix "$@"
    make -j "$jobs"
    make install
  ) >"$root/build/$name.log" 2>&1 || { tail -n 40 "$root/build/$name.log" >&2; exit 1; }
}

# libsndfile's FLAC, Vorbis and Opus support come together. (Opus 1.3.1's CMake files
# are incomplete in its release.)
# Its configure would turn on _FORTIFY_SOURCE, which needs libssp on Windows.
autotools_build opus "${source_of[opus]}" --disable-doc --disable-extra-programs \
  --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
# Debian's build: the x86-64 decoders chosen at run time.
cmake_build mpg123 "${source_of[mpg123]}/ports/cmake" -DBUILD_LIBOUT123=OFF
# Its Windows path helpers need shlwapi, which the CMake port's pkg-config file omits.
sed -i 's/^Libs.private:.*/& -lshlwapi/' "$prefix/lib/pkgconfig/libmpg123.pc"
# LAME: libsndfile's MP3 support needs it next to mpg123, and the test fixtures
# write MP3 with it. Debian regenerates its autotools files for its patches, and so
# does this.
(cd "${source_of[lame]}" && autoreconf -fi) >"$root/build/lame-autoreconf.log" 2>&1 ||
  { tail -n 40 "$root/build/lame-autoreconf.log" >&2; exit 1; }
autotools_build lame "${source_of[lame]}" --disable-frontend --disable-decoder --disable-gtktest

# FLAC__NO_DLL: libFLAC is static, its headers would otherwise import it from a DLL.
cmake_build libsndfile "${source_of[libsndfile]}" -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=ON \
  -DENABLE_MPEG=ON -DENABLE_PACKAGE_CONFIG=ON

# GoogleTest from the Debian package's sources.
cmake_build googletest /usr/src/googletest

# nlohmann-json is header only: the Debian package's headers and package files.
log "copying nlohmann-json"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# Dear ImGui stays a source tree until the editor builds it.
mkdir -p "$root/sources"
mv "${source_of[imgui]}" "$root/sources/imgui"

rm -rf "$root/build" "$root/src"
touch "$root/complete"
log "done: $prefix"
echo "$prefix"
