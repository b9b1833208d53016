#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Runs as root, or through sudo otherwise; packages already present are skipped.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format
qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
qt6-multimedia-dev libqt6opengl6-dev libgl-dev
qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
qml6-module-qttest qml6-module-qtqml qt6-qpa-plugins
qcoro-qt6-dev nlohmann-json3-dev libssl-dev
libgtest-dev libgmock-dev libbenchmark-dev
fonts-material-design-icons-iconfont
xvfb xauth openbox x11-utils xdotool imagemagick sox
pulseaudio pulseaudio-utils libpulse-dev
iproute2 nftables faketime
g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64
pulseaudio pulseaudio-utils
libsecp256k1-dev qt6-httpserver-dev libarchive-tools libqt6sql6-sqlite sqlite3
libqrcodegencpp-dev zbar-tools python3 libboost-dev
debhelper dpkg-dev lintian desktop-file-utils appstream debootstrap
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
