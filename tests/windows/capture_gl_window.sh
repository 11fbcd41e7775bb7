#!/bin/sh
# Reads what an OpenGL child window of a Wine program shows, from the X server
# Wine draws into: Wine keeps such a window's frames in an X window of its own,
# which has no name and the size of the Win32 window. Run by the Wine test
# itself, which cannot wait for a Unix program: it waits for OUT.done.
#
#   capture_gl_window.sh WIDTH HEIGHT OUT   (writes OUT.png, OUT.ppm, then OUT.done)
set -eu
width=$1 height=$2 out=$3
trap 'touch "$out.done"' EXIT
window=$(xwininfo -root -tree | awk -v size="${width}x${height}+" \
  '/\(has no name\)/ && index($0, size) { id = $1 } END { print id }')
if [ -n "$window" ]; then
  import -window "$window" "$out.png"
  convert "$out.png" "$out.ppm"
fi
