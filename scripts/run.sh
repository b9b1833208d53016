#!/bin/sh
# Installs what is needed, builds, and starts Velmora.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset default
cmake --build --preset default --target sondrel
exec ./build/default/host/sondrel "$@"
