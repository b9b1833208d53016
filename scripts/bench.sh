#!/bin/sh
# Runs the benchmarks and writes the README's "Performance" table: every figure next to its
# baseline from the same run, and the ratio. The micro-benchmarks run three times, pinned to one
# core, and the run with the median ratio is kept. The namespace benchmarks need root, X
# (Xvfb) and `ip`; without them their rows say why.
#   ./scripts/bench.sh            builds in build/default (BUILD_DIR=... for another folder)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/default}
readme=$root/README.md
core=$(($(nproc) - 1))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target benchmarks -j3 >/dev/null

pinned() { taskset -c "$core" "$@"; }

# Prints one table row: figure, result, baseline, ratio, goal.
row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$5"; }

# The number after the first match of a pattern in a file ("" when absent).
number_after() { sed -n "s/.*$2[^0-9]*\([0-9][0-9.]*\).*/\1/p" "$1" | head -n 1; }

# Runs a command three times into $work/<name>.<n>; prints the file whose ratio is the median.
# The ratio is result / baseline, both read with number_after.
median_run() {
    name=$1 result=$2 baseline=$3
    shift 3
    for n in 1 2 3; do
        "$@" >"$work/$name.$n" 2>&1 || true
        r=$(number_after "$work/$name.$n" "$result")
        b=$(number_after "$work/$name.$n" "$baseline")
        echo "$r $b $work/$name.$n"
    done | awk '$1 != "" && $2 > 0 { print $1 / $2, $3 }' | sort -n | awk '
        { files[NR] = $2 } END { if (NR) print files[int((NR + 1) / 2)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

table=$work/table.md
{
    echo "| Figure | Result | Baseline (same run) | Ratio | Goal |"
    echo "|---|---|---|---|---|"

    # SHA-256 over 64 MiB: every path against OpenSSL (its SHA-extension code masked for the
    # paths meant for computers without them). One run takes the per-iteration median itself.
    out=$work/security
    pinned "$build/bench/bench_security" >"$out" 2>&1 || true
    awk -F'; ' '/ MB\/s; .* MB\/s; ratio / {
        n = split($1, ours, / +/); path = $1; sub(/ +[0-9]+ MB\/s$/, "", path); sub(/^ +/, "", path)
        base = $2; sub(/,? +[0-9]+ MB\/s$/, "", base); m = split($2, theirs, / +/)
        sub(/^ratio /, "", $3)
        printf "%s|%s|%s|%s|%s\n", path, ours[n - 1], base, theirs[m - 1], $3
    }' "$out" |
        while IFS='|' read -r path ours against theirs r; do
            goal=""
            case $path in ours*) goal="≥ 0.9" ;; esac
            row "SHA-256 over 64 MiB, $path" "$ours MB/s" "$against $theirs MB/s" "$r" "$goal"
        done

    # One received hello (open, decode, handle) against AES-GCM alone on the same payload.
    out=$(median_run mesh "received hello" "AES-GCM open of the same payload alone" \
        pinned "$build/bench/bench_mesh")
    if [ -n "$out" ]; then
        hello=$(number_after "$out" "received hello")
        aes=$(number_after "$out" "AES-GCM open of the same payload alone")
        row "One received hello: open, decode, handle" "$hello µs" "AES-GCM open alone $aes µs" \
            "$(ratio "$hello" "$aes")" "≤ 8 µs"
        # Refusing what a hostile neighbour sends, from the same run, against the same baseline.
        sed -n 's/^refusing \(.*\): \([0-9.]*\) us, .*/\1|\2/p' "$out" |
            while IFS='|' read -r what cost; do
                # A forged envelope of the facility's own group is decrypted whole before its
                # tag fails: its cost follows its length, up to the 16 KiB a device reads.
                goal="≤ 5 µs"
                case $what in forged*) goal="" ;; esac
                row "Refusing a datagram: $what" "$cost µs" "AES-GCM open alone $aes µs" \
                    "$(ratio "$cost" "$aes")" "$goal"
            done
    else
        row "One received hello" "did not run" "" "" "≤ 8 µs"
    fi

    # Reading waiting datagrams in batches against Qt's socket, in a namespace of its own.
    out=$(median_run datagrams "datagrams: batched" "Qt's socket" \
        "$root/tests/support/in_netns.sh" taskset -c "$core" "$build/bench/bench_datagrams")
    if [ -n "$out" ]; then
        batched=$(number_after "$out" "datagrams: batched")
        qt=$(number_after "$out" "Qt's socket")
        row "Reading a waiting datagram (batches of 16)" "$batched µs" "Qt's socket $qt µs" \
            "$(ratio "$batched" "$qt")" ""
    else
        row "Reading a waiting datagram" "did not run" "" "" ""
    fi

    # All 20 sounds against a plain std::sin loop over the same number of samples.
    out=$(median_run sounds "samples: render" "std::sin loop over the same samples" \
        pinned "$build/bench/bench_sounds")
    if [ -n "$out" ]; then
        render=$(number_after "$out" "samples: render")
        sine=$(number_after "$out" "std::sin loop over the same samples")
        row "Rendering all 20 sounds, one core" "$render ms" "std::sin per sample $sine ms" \
            "$(ratio "$render" "$sine")" "≤ 40 ms"
    else
        row "Rendering all 20 sounds" "did not run" "" "" "≤ 40 ms"
    fi

    # Devices in network namespaces: alarm latency against raw UDP, CPU share under load.
    out=$work/network
    if "$build/bench/mesh_network" >"$out" 2>&1; then
        alarm=$(number_after "$out" "raise to active, [0-9]* alarms: *median")
        quiet=$(number_after "$out" "raise to active after a quiet spell, [0-9]* alarms: *median")
        udp=$(number_after "$out" "raw UDP one-way, [0-9]* datagrams: *median")
        loaded=$(number_after "$out" "CPU share with 1000 peers' hellos:")
        reader=$(number_after "$out" "CPU share of a process that only reads them:")
        row "Raise to active on another device, after a quiet spell (median of 20)" "$quiet ms" \
            "raw UDP one-way $udp ms" "$(ratio "$quiet" "$udp")" ""
        row "Raise to active, back to back amid earlier alarms' repeats (median of 200)" \
            "$alarm ms" "raw UDP one-way $udp ms" "$(ratio "$alarm" "$udp")" ""
        row "CPU of one device, 1000 peers' hellos" "$loaded % of a core" \
            "a process that only reads them $reader %" "$(ratio "$loaded" "$reader")" "< 1 %"
    else
        row "Mesh between namespaces" "did not run: $(tail -n 1 "$out")" "" "" "< 1 % CPU"
    fi

    # The relay besieged by connections that never finish, and with 20,000 watches held, next to
    # a bare Qt HTTPS server; in a namespace of its own.
    out=$work/siege
    if "$root/tests/support/in_netns.sh" "$build/bench/relay_siege" >"$out" 2>&1 &&
        grep -q "^relay, one signed request" "$out"; then
        idle=$(sed -n 's/^relay, one signed request.*: \([0-9.]*\) us with no other.*/\1/p' "$out")
        held=$(sed -n 's/.*connection, \([0-9.]*\) us with \([0-9]*\) watches held.*/\1/p' "$out")
        count=$(sed -n 's/.*connection, [0-9.]* us with \([0-9]*\) watches held.*/\1/p' "$out")
        bare=$(sed -n 's/^bare Qt HTTPS server, one request: \([0-9.]*\) us.*/\1/p' "$out")
        busy=$(sed -n 's/^bare Qt HTTPS server.*connection, \([0-9.]*\) us with 5000.*/\1/p' "$out")
        post=$(number_after "$out" "slowest post")
        watch=$(number_after "$out" "slowest held watch answered")
        after=$(number_after "$out" "500 new clients served in")
        before=$(number_after "$out" "(before the attack:")
        row "One signed relay request, $count watches held (median of 2000)" "$held µs" \
            "no other connection $idle µs" "$(ratio "$held" "$idle")" "≤ 2×"
        row "One signed relay request, no other connection (median of 2000)" "$idle µs" \
            "bare Qt HTTPS server $bare µs" "$(ratio "$idle" "$bare")" ""
        row "Bare Qt HTTPS server, one request with 5,000 idle connections" "$busy µs" \
            "with none $bare µs" "$(ratio "$busy" "$bare")" ""
        row "Relay post amid 5,100 stalled, idle and half-open connections (slowest of 6)" \
            "$post ms" "" "" "< 1 s"
        row "Held watch answered by that post, same siege (slowest of 6)" "$watch ms" "" "" "< 1 s"
        row "500 new clients after the siege, to the last answer" "$after ms" \
            "the same before it $before ms" "$(ratio "$after" "$before")" "at once"
    else
        row "Relay siege" "did not run: $(tail -n 1 "$out")" "" "" ""
    fi

    # Start-up under Xvfb, in a namespace of its own: first frame and first hello.
    out=$work/start
    if "$root/tests/support/in_netns.sh" xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$build/bench/first_frame" >"$out" 2>&1; then
        frame=$(number_after "$out" "first frame: sondrel")
        minimal=$(number_after "$out" "minimal window")
        hello=$(number_after "$out" "first hello after start:")
        row "Process start to first frame (median of 7)" "$frame ms" \
            "minimal Material Dark window $minimal ms" "$(ratio "$frame" "$minimal")" "≤ 1.2×"
        row "Process start to first hello, configured device" "$hello ms" "" "" "≤ 200 ms"
    else
        row "Start-up" "did not run: $(tail -n 1 "$out")" "" "" ""
    fi

    # The alarm path into a windowed device under Xvfb with a null sink, namespaces as above.
    out=$work/alarm
    if "$root/tests/host/desktop_session.sh" "$build/bench/alarm_latency" >"$out" 2>&1; then
        heard=$(number_after "$out" "headless device hears it (baseline):")
        handled=$(number_after "$out" "alarmStart handled:")
        framed=$(number_after "$out" "alarm view, first frame:")
        audible=$(number_after "$out" "sound audible in the recording: *median")
        missed=$(sed -n 's/.*(only \([0-9]*\) of the \([0-9]*\) alarms.*/, \1 of \2 heard/p' "$out")
        tone=$(sed -n 's/.*written to audible: *median *\(-\{0,1\}[0-9][0-9.]*\).*/\1/p' "$out")
        row "Raise to alarmStart handled by the window's host (median of 20)" "$handled ms" \
            "a headless device hears it $heard ms" "$(ratio "$handled" "$heard")" ""
        row "Raise to the alarm view's first frame (median of 20)" "$framed ms" \
            "a headless device hears it $heard ms" "$(ratio "$framed" "$heard")" ""
        row "Raise to the sound audible in the sink (median of 20)" "${audible:-none} ms$missed" \
            "a headless device hears it $heard ms (recording offset $tone ms)" \
            "$(ratio "$audible" "$heard")" ""
    else
        row "Alarm path into a window" "did not run: $(tail -n 1 "$out")" "" "" ""
    fi
} >"$table"

cpu=$(sed -n 's/^model name[^:]*: *//p' /proc/cpuinfo | head -n 1)
section=$work/section.md
{
    echo "## Performance"
    echo
    echo "Made by \`./scripts/bench.sh\` on $(date -u +%Y-%m-%d): $(nproc) cores, $cpu."
    echo "Each figure stands next to a baseline measured in the same run; the ratio is the"
    echo "figure that carries over to another machine."
    echo
    cat "$table"
} >"$section"

# Replace the section (up to the next heading of the same level), or append it.
awk -v section="$section" '
    function emit(  line) { while ((getline line < section) > 0) print line; close(section) }
    /^## Performance$/ { emit(); skipping = 1; done = 1; next }
    skipping && /^## / { skipping = 0; print "" }
    !skipping { print }
    END { if (!done) { print ""; emit() } }
' "$readme" >"$work/README.md"
cp "$work/README.md" "$readme"
cat "$section"
