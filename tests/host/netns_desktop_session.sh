#!/bin/sh
# desktop_session.sh inside a network namespace of its own with loopback alone: for programs
# that both open sockets and need a display and a sound server.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../support/in_netns.sh" "$here/desktop_session.sh" "$@"
