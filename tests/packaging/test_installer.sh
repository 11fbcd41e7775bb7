#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator runs it: a silent install of
# both plug-ins into the prefix's Common Files with their entry among the apps, the
# test hosts loading them from there, a second install over the first (CLAP only),
# the uninstaller removing what was installed and its entry, and nothing else, and
# (with a DISPLAY) an install through the installer's pages with the keyboard.
#
#   tests/packaging/test_installer.sh SETUP.exe BUILD
#
# BUILD is the Windows build with its tests (test_plugins.exe). WINEPREFIX names the
# prefix (scripts/windows/wine-run.sh's by default); plug-ins of this name installed
# there before are replaced.
set -euo pipefail

setup=$(realpath "$1")
build=$(realpath "$2")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/scripts/windows/wine-run.sh"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Taluvane Zelvo'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# A Windows environment variable's value; paths from Windows to Unix and back.
windows_variable() { "$wine_run" cmd.exe /c echo "%$1%" | tr -d '\r'; }
unix_path() { "$wine_run" winepath.exe -u "$1" | tr -d '\r'; }
windows_path() { "$wine_run" winepath.exe -w "$1" | tr -d '\r'; }
# One value of the uninstall entry; fails when the entry or the value is missing.
entry_value() {
  "$wine_run" reg.exe query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p" | grep .
}
has_entry() { "$wine_run" reg.exe query "$key" >/dev/null 2>&1; }
run_setup() {
  "$wine_run" "$setup" /S "$@" || fail "setup.exe /S $* exited with $?"
}

# The uninstaller as it runs itself: from a copy told the install folder, so that
# this waits for it to finish.
uninstall() {
  cp "$(unix_path "$uninstaller_windows")" "$work/uninstall.exe"
  printf '@"%s" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$(windows_path "$work/uninstall.exe")" \
    "$install_dir_windows" >"$work/uninstall.bat"
  "$wine_run" cmd.exe /c "$(windows_path "$work/uninstall.bat")" || fail "the uninstaller failed"
}

common_files_windows=$(windows_variable COMMONPROGRAMFILES)
common_files=$(unix_path "$common_files_windows")
clap="$common_files/CLAP/Taluvane Zelvo.clap"
vst3_bundle="$common_files/VST3/Taluvane Zelvo.vst3"
vst3="$vst3_bundle/Contents/x86_64-win/Taluvane Zelvo.vst3"
presets="$(unix_path "$(windows_variable APPDATA)")/Taluvane/Zelvo/Presets"
work=$(mktemp -d)
cleanup() {
  rm -rf "$work" "$common_files/CLAP/Other.clap" "$common_files/VST3/Other.vst3" \
    "$presets/Planted by the installer test.json"
}
trap cleanup EXIT

# A start without this plug-in, and files of others the uninstaller must leave.
rm -rf "$clap" "$vst3_bundle" "$(unix_path "$(windows_variable ProgramFiles)")/Taluvane Zelvo"
if has_entry; then "$wine_run" reg.exe delete "$key" /f >/dev/null; fi
mkdir -p "$common_files/CLAP" "$common_files/VST3/Other.vst3" "$presets"
touch "$common_files/CLAP/Other.clap" "$common_files/VST3/Other.vst3/plugin"
preset="$presets/Planted by the installer test.json"
echo '{}' >"$preset"

echo "-- setup.exe /S"
run_setup
[ -f "$clap" ] || fail "no CLAP plug-in in $common_files/CLAP"
[ -f "$vst3" ] || fail "no VST3 bundle in $common_files/VST3"
[ "$(entry_value DisplayName)" = "Taluvane Zelvo" ] || fail "the entry's name is wrong"
[ "$(entry_value Publisher)" = "Taluvane" ] || fail "the entry's publisher is wrong"
[ "$(entry_value DisplayVersion)" = "$version" ] || fail "the entry's version is wrong"
size_kib=$(($(entry_value EstimatedSize)))
files_kib=$((($(stat -c %s "$clap") + $(stat -c %s "$vst3")) / 1024))
[ "$size_kib" -ge "$files_kib" ] && [ "$size_kib" -le $((files_kib + 64)) ] ||
  fail "the entry's size, $size_kib KiB, is not that of the plug-ins ($files_kib KiB)"
uninstaller_windows=$(entry_value UninstallString | tr -d '"')
install_dir_windows=$(entry_value InstallLocation)
[ -f "$(unix_path "$uninstaller_windows")" ] || fail "no uninstaller at $uninstaller_windows"

echo "-- the test hosts load the installed plug-ins"
test_plugins=("$wine_run" "$build/tests/test_plugins.exe")
# A path that names nothing fails, so the hosts below loaded the installed files.
if ZELVO_TEST_CLAP_PLUGIN='C:\none.clap' "${test_plugins[@]}" \
    --gtest_filter=Clap.DescribesTheInstrument >/dev/null 2>&1; then
  fail "the test hosts ignore ZELVO_TEST_CLAP_PLUGIN"
fi
ZELVO_TEST_CLAP_PLUGIN="$(windows_path "$clap")" ZELVO_TEST_VST3_BINARY="$(windows_path "$vst3")" \
  "${test_plugins[@]}" --gtest_brief=1 \
  --gtest_filter='Clap.*:Vst3.*:Ways/FormatsAgree.*:LinuxReference.*'

echo "-- setup.exe /S /CLAP over it"
run_setup /CLAP
[ -f "$clap" ] || fail "the second install lost the CLAP plug-in"
[ ! -e "$vst3_bundle" ] || fail "the earlier install's VST3 bundle stayed"
[ "$(entry_value ClapInstalled)" = 0x1 ] || fail "the entry does not record the CLAP plug-in"
if entry_value Vst3Installed >/dev/null; then fail "the entry still records the VST3 bundle"; fi
[ "$("$wine_run" reg.exe query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' |
  grep -c 'Taluvane Zelvo')" -eq 1 ] || fail "the second install added another entry"

echo "-- the uninstaller /S"
uninstall
[ ! -e "$clap" ] || fail "the CLAP plug-in stayed"
[ ! -e "$(unix_path "$install_dir_windows")" ] || fail "the install folder stayed"
if has_entry; then fail "the entry among the apps stayed"; fi
[ -f "$common_files/CLAP/Other.clap" ] && [ -f "$common_files/VST3/Other.vst3/plugin" ] ||
  fail "the uninstaller removed another plug-in's files"
[ -f "$preset" ] || fail "the uninstaller removed the user's preset"

# A person who takes every default: Enter on each page (licence, formats, the
# install, the last page) until the installer ends. Its pages are in the X display
# that DISPLAY names (where the prefix's Wine server shows its windows).
if [ -n "${DISPLAY:-}" ]; then
  echo "-- setup.exe with the keyboard"
  "$wine_run" "$setup" &
  setup_pid=$!
  for _ in $(seq 150); do
    xdotool search --name "Taluvane Zelvo $version Setup" >/dev/null 2>&1 && break
    sleep 0.2
  done
  screenshots="$build/tests/wine-screenshots"
  mkdir -p "$screenshots"
  import -window root "$screenshots/installer_first_page.png"
  for _ in $(seq 120); do
    kill -0 "$setup_pid" 2>/dev/null || break
    xdotool key Return
    sleep 0.5
  done
  if kill -0 "$setup_pid" 2>/dev/null; then
    import -window root "$screenshots/installer_stuck.png"
    kill "$setup_pid"
    fail "the installer did not finish on Enter (see $screenshots/installer_stuck.png)"
  fi
  wait "$setup_pid" || fail "setup.exe exited with $?"
  [ -f "$clap" ] && [ -f "$vst3" ] || fail "the defaults did not install both plug-ins"
  has_entry || fail "no entry among the apps"
  uninstall
  [ ! -e "$clap" ] && [ ! -e "$vst3_bundle" ] || fail "the uninstaller left a plug-in"
else
  echo "SKIPPED: setup.exe with the keyboard (no DISPLAY)"
fi

echo "The installer passed."
