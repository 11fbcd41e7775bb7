# Sourced by the Wine scripts: Debian's wine64 in a prefix of the project's own,
# made on first use. ZELVO_WINE and ZELVO_WINESERVER name other programs (the
# scripts' own test passes stand-ins).

wine="${ZELVO_WINE:-/usr/lib/wine/wine64}"
wineserver="${ZELVO_WINESERVER:-/usr/lib/wine/wineserver}"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zelvo-wine64}"
# No Mono or Gecko: nothing here needs them, and Wine would ask to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Runs a Wine command under the prefix's lock, with no standard streams: the Wine
# server and the services it starts outlive the command and keep the streams they
# were started with, and a caller's pipes they hold never close (ctest and cmake
# wait for those). What it wrote, with Wine's errors, is shown only when it fails.
# The lock is not passed on (-o): Wine's services would keep it for their lifetime.
# The command ($1) finds wine in its "$1" and the server in "$2"; $2 names it.
wine_locked() {
  wine_log=$(mktemp)
  if WINEDEBUG=err+all flock -o "$WINEPREFIX.lock" sh -c "$1" sh "$wine" "$wineserver" \
      </dev/null >"$wine_log" 2>&1; then
    rm -f "$wine_log"
    return 0
  fi
  echo "$(basename "$0"): in the Wine prefix $WINEPREFIX: $2 failed:" >&2
  cat "$wine_log" >&2
  rm -f "$wine_log"
  return 1
}

# Makes the prefix once; programs started at the same time wait for the first.
wine_prefix_ready() {
  [ -f "$WINEPREFIX/.zelvo-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  wine_locked '
    if [ ! -f "$WINEPREFIX/.zelvo-ready" ]; then
      "$1" wineboot --init && touch "$WINEPREFIX/.zelvo-ready"
    fi' "making the prefix (wineboot --init)"
}
