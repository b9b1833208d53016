#!/bin/sh
# Runs the Win32 test program under Wine, on a virtual X display with a window manager (without
# one, Wine's X driver undoes a maximised window given back after the alarm), with a PulseAudio null sink
# as the only speaker, all in a temporary folder; run it through in_netns.sh so nothing reaches
# a real network. Records the speaker and checks that the looping tone was heard and that the
# test left the speaker's volume and mute alone. Exits 77 (skipped) when a tool is missing.
set -eu
program=$1

for tool in wine Xvfb openbox xprop pulseaudio pactl parecord sox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done
if [ ! -f "$program" ]; then
    echo "skipped: $program was not built (mingw-w64 missing at configure time?)"
    exit 77
fi

work=$(mktemp -d /tmp/velmora-wine.XXXXXX)
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" WINEPREFIX="$work/wine"
xvfb_pid=""
wm_pid=""
record_pid=""
cleanup() {
    [ -n "$record_pid" ] && kill "$record_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -s "$XDG_RUNTIME_DIR/pulse/pid" ] && kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/pulse"
chmod 700 "$XDG_RUNTIME_DIR"

pulseaudio -D --system=false --exit-idle-time=-1 -n --disallow-exit \
    --load="module-null-sink sink_name=alarm_sink" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    2>/dev/null
pactl set-default-sink alarm_sink

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

volume_before=$(pactl get-sink-volume alarm_sink | head -1)
mute_before=$(pactl get-sink-mute alarm_sink)

parecord -d alarm_sink.monitor --file-format=wav --channels=1 --rate=22050 "$work/speaker.wav" &
record_pid=$!

status=0
wine "$program" 2>"$work/wine.log" || status=$?
kill "$record_pid" 2>/dev/null || true
wait "$record_pid" 2>/dev/null || true
record_pid=""
[ "$status" -eq 0 ] || grep -v '^ALSA lib' "$work/wine.log" >&2 || true

# From the tone's first sound to its last: a file of 0.25 s left looping for 3 s, of which the
# audio driver's start may take some.
heard=$(sox "$work/speaker.wav" -n silence 1 0.02 2% reverse silence 1 0.02 2% reverse stat 2>&1 |
    awk '/^Length/ { print $3 }')
if awk -v s="${heard:-0}" 'BEGIN { exit !(s >= 1.0 && s <= 3.5) }'; then
    echo "ok   the looping tone was heard for ${heard} s"
else
    echo "FAIL the looping tone was heard for ${heard:-0} s, expected 1 to 3 s"
    status=1
fi

volume_after=$(pactl get-sink-volume alarm_sink | head -1)
mute_after=$(pactl get-sink-mute alarm_sink)
if [ "$volume_after" = "$volume_before" ] && [ "$mute_after" = "$mute_before" ]; then
    echo "ok   the speaker's volume and mute are as before"
else
    echo "FAIL the speaker went from $volume_before, $mute_before to $volume_after, $mute_after"
    status=1
fi
exit "$status"
