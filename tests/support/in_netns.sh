#!/bin/sh
# Runs a test in a network namespace of its own with only loopback up, so that no datagram a
# test sends can reach the machine's real networks. Fails rather than run without one. A mount
# namespace of its own gives it tests/support/test_hosts as /etc/hosts, so name lookups do not
# depend on the machine.
set -eu
hosts="$(cd "$(dirname "$0")" && pwd)/test_hosts"
inside='ip link set lo up && mount --bind "$0" /etc/hosts && exec "$@"'
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net --mount -- sh -c "$inside" "$hosts" "$@"
fi
exec unshare --net --mount --map-root-user -- sh -c "$inside" "$hosts" "$@"
