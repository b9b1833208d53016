#!/bin/sh
# Draws sondrel.ico: a red alarm button with a white ring, in the seven sizes of the icon group.
# Run by hand after changing the drawing; the result is committed.
set -eu
cd "$(dirname "$0")"
/usr/bin/convert -size 256x256 xc:none \
    -fill '#C62828' -draw 'circle 128,128 128,8' \
    -fill none -stroke white -strokewidth 18 -draw 'circle 128,128 128,52' \
    -stroke none -fill white -draw 'circle 128,128 128,98' \
    -define icon:auto-resize=16,24,32,48,64,128,256 -depth 8 sondrel.ico
