#!/bin/sh
# Runs a test in a network namespace of its own with only loopback up, so that no datagram a
# test sends can reach the machine's real networks. Fails rather than run without one.
set -eu
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec unshare --net --map-root-user -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
