#!/bin/sh
# Builds the Debian packages velmora and velmora-relay from debian/ with dpkg-buildpackage.
# As dpkg-buildpackage does, it leaves the .deb files (and the .buildinfo and .changes) in the
# folder above the tree. DEB_BUILD_OPTIONS is honoured (nocheck, parallel=N, noopt, ...).
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
dpkg-buildpackage -us -uc -b
