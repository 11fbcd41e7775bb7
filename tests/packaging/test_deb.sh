#!/usr/bin/env bash
# The Debian package as a user gets it: lintian finds no error in it, dpkg installs
# it into an empty root, the test hosts load the plug-ins from there, the installed
# zelvo runs, apt finds everything it depends on, and removing it leaves nothing.
#
#   tests/packaging/test_deb.sh PACKAGE.deb BUILD
#
# BUILD is a Linux build of the same sources with its tests (the hosts in
# test_plugins). The root is a temporary folder (dpkg --root, dependencies taken as
# present), so that the machine's own packages stay as they are.
set -euo pipefail

deb=$(realpath "$1")
build=$(realpath "$2")
package=taluvane-zelvo

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "-- lintian"
lintian --fail-on error "$deb" ||
  fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
dpkg_in_root=(dpkg --root="$root" --log=/dev/null)
if [ "$(id -u)" -ne 0 ]; then dpkg_in_root+=(--force-not-root); fi
# Everything but dpkg's own records, which an install and a removal rewrite.
tree_listing() { (cd "$root" && find . -path ./var -prune -o -print | sort); }
before=$(tree_listing)

echo "-- dpkg --install into $root"
# dpkg names each dependency it finds missing in the empty root; shown only on failure.
"${dpkg_in_root[@]}" --force-depends --install "$deb" >"$root/dpkg.log" 2>&1 ||
  fail "dpkg could not install the package: $(cat "$root/dpkg.log")"
rm "$root/dpkg.log"

echo "-- layout"
expected_files="./usr/bin/zelvo
./usr/lib/clap/Taluvane Zelvo.clap
./usr/lib/vst3/Taluvane Zelvo.vst3/Contents/x86_64-linux/Taluvane Zelvo.so
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/man/man1/zelvo.1.gz"
files=$(cd "$root" && find ./usr -type f | sort)
[ "$files" = "$expected_files" ] || fail "installed files differ:
$(diff <(echo "$expected_files") <(echo "$files") || true)"
[ -x "$root/usr/bin/zelvo" ] || fail "zelvo is not executable"
clap="$root/usr/lib/clap/Taluvane Zelvo.clap"
vst3="$root/usr/lib/vst3/Taluvane Zelvo.vst3/Contents/x86_64-linux/Taluvane Zelvo.so"
for library in "$clap" "$vst3"; do
  file -b "$library" | grep -q "ELF 64-bit LSB shared object.*, stripped" ||
    fail "$library is not a stripped shared object: $(file -b "$library")"
done

echo "-- the installed zelvo"
help=$("$root/usr/bin/zelvo" --help) || fail "zelvo --help failed"
grep -q "^usage: zelvo" <<<"$help" || fail "zelvo --help printed no usage"
"$root/usr/bin/zelvo" params >/dev/null || fail "zelvo params failed"
# The man page names every option the help text names.
man_page=$(zcat "$root/usr/share/man/man1/zelvo.1.gz")
grep -q '^\.TH ZELVO 1 ' <<<"$man_page" || fail "the man page has no title line"
for option in $(grep -o -- '--[a-z0-9-]*' <<<"$help" | sort -u); do
  grep -qF "\\fB${option//-/\\-}\\fR" <<<"$man_page" || fail "the man page lacks $option"
done

echo "-- the test hosts load the installed plug-ins"
test_plugins="$build/tests/test_plugins"
# A path that names nothing fails, so the hosts below loaded these files.
if ZELVO_TEST_CLAP_PLUGIN="$root/none.clap" "$test_plugins" \
    --gtest_filter=Clap.DescribesTheInstrument >/dev/null 2>&1; then
  fail "the test hosts ignore ZELVO_TEST_CLAP_PLUGIN"
fi
ZELVO_TEST_CLAP_PLUGIN="$clap" ZELVO_TEST_VST3_BINARY="$vst3" "$test_plugins" --gtest_brief=1 \
  --gtest_filter='Clap.*:Vst3.*:Ways/FormatsAgree.*:Formats/EachFormat.*:-*HostileStates*'

echo "-- apt resolves the dependencies from an empty system"
if [[ "$(apt-cache policy libc6)" == *"Candidate: "[0-9]* ]]; then
  touch "$root/empty-status"
  apt-get --simulate -o Dir::State::status="$root/empty-status" -o Debug::NoLocking=1 \
    install "$deb" >"$root/apt.log" 2>&1 ||
    fail "apt cannot install the package: $(cat "$root/apt.log")"
  for dependency in libsndfile1 libgl1 libx11-6; do
    grep -q "^Inst $dependency " "$root/apt.log" || fail "apt would not pull $dependency"
  done
  rm "$root/empty-status" "$root/apt.log"
else
  echo "SKIPPED: apt has no package lists (apt-get update makes them)"
fi

echo "-- dpkg --remove"
"${dpkg_in_root[@]}" --remove "$package" >/dev/null
after=$(tree_listing)
[ "$before" = "$after" ] || fail "removal left files behind:
$(diff <(echo "$before") <(echo "$after") || true)"
if ls "$root/var/lib/dpkg/info/$package".* >/dev/null 2>&1; then
  fail "dpkg still keeps records of $package"
fi
"${dpkg_in_root[@]}" --status "$package" >/dev/null 2>&1 && fail "dpkg still lists $package"

echo "The Debian package passed."
