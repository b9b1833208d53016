#!/bin/sh
# Installs what is needed, builds, and starts Velmora: its window, or the headless device on a
# machine without a display.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset default
cmake --build --preset default --target sondrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display found, starting the headless device (sondrel --headless);" \
        "type help for its commands" >&2
    exec ./build/default/host/sondrel --headless "$@"
fi
exec ./build/default/host/sondrel "$@"
