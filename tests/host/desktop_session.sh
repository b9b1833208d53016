#!/bin/sh
# Runs a test program inside a desktop of its own: an Xvfb display with openbox (1280x800, or
# DESKTOP_SCREEN such as 1024x600x24), and a PulseAudio server whose default sink is a null
# sink named alarm_sink, kept running by a silent stream so that its monitor records in real
# time. Every run gets its own
# runtime folder, home and display; the daemons go away at the end, whatever the outcome.
# Exits 77 (skipped) when a tool is missing.
set -u

for tool in Xvfb openbox pulseaudio pactl parecord sox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/velmora-desktop.XXXXXX)
pids=""
cleanup() {
    # The last started first, so the clients go before their servers.
    for pid in $pids; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

# Xvfb picks a free display number and writes it on descriptor 3.
Xvfb -displayfd 3 -screen 0 "${DESKTOP_SCREEN:-1280x800x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids="$! $pids"
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n --disallow-exit \
    --load="module-null-sink sink_name=alarm_sink" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    >"$work/pulse.log" 2>&1 &
pids="$! $pids"

wait_for() { # tries, command...
    tries=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

wait_for 100 test -s "$work/display" || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids="$! $pids"
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { cat "$work/openbox.log"; echo "openbox did not start"; exit 1; }
wait_for 100 pactl info || { cat "$work/pulse.log"; echo "PulseAudio did not start"; exit 1; }
# An idle null sink renders two seconds ahead and its monitor then lags as much: a silent
# low-latency stream keeps it rendering in small blocks, once that first block has passed.
pacat --playback --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 /dev/zero \
    2>"$work/pacat.log" &
pids="$! $pids"
sink_settled() { pactl list sinks | awk '/^\tLatency:/ { exit !($2 < 100000) }'; }
wait_for 100 sink_settled || { echo "the null sink did not settle"; exit 1; }

export QT_QPA_PLATFORM=xcb
# Under ASan: leaks that Qt and D-Bus keep until exit; full stacks let the suppressions match.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../lsan.supp:fast_unwind_on_malloc=0"
"$@"
status=$?
exit $status
