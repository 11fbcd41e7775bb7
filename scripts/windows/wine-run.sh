#!/bin/sh
# Runs a Windows program under Wine (Debian's wine64), in a prefix of the project's
# own that is made on first use. No display is needed unless the program shows a
# window.
set -eu

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zelvo-wine64}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and Wine would ask to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The lock is not passed on (-o): Wine's services would keep it for their lifetime.
if [ ! -f "$WINEPREFIX/.zelvo-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Programs started at the same time wait for one of them to make the prefix.
  flock -o "$WINEPREFIX.lock" sh -c '
    if [ ! -f "$WINEPREFIX/.zelvo-ready" ]; then
      "$1" wineboot --init && touch "$WINEPREFIX/.zelvo-ready"
    fi' sh "$wine" </dev/null >/dev/null 2>&1
fi

# Wine's server and the services it starts outlive the program and keep the
# standard streams they were started with: started here without them, so that
# they never hold a caller's pipes open (ctest and cmake wait for those to close).
# The server stays for 30 s after its last program; starting it fails when one runs.
flock -o "$WINEPREFIX.lock" sh -c '
  if "$1" -p30; then
    "$2" cmd.exe /c exit
  fi' sh "$wineserver" "$wine" </dev/null >/dev/null 2>&1

exec "$wine" "$@"
