# Shared shell functions of the peer-host checks (sourced, not run). Each check still starts and stops
# everything it uses itself: a private temporary folder as HOME, its own Xvfb, its own JACK server.
#
#   peer_begin NAME            makes $work (a private temporary folder), points HOME, TMPDIR,
#                              XDG_* and WINEPREFIX into it, notes the start time; the folder,
#                              every process started with peer_spawn, the Wine server of the
#                              private prefix and the files named in $peer_leftovers go away when
#                              the script exits (PEER_KEEP=1 keeps the folder). When the check
#                              fails, its evidence (screenshots, logs, settings, audio: every
#                              file of $work below 20 MB but the Wine prefix) is kept in
#                              build/peers/NAME/ of this tree, and the check says so
#   peer_wine_prefix           points WINEPREFIX at a fresh copy of the tests' 64-bit Wine prefix
#                              (tests/support/wine_prefix: made once per build tree, copied as
#                              hard links into build/wine/run/, removed at exit), instead of a
#                              wineboot of its own
#   peer_spawn LOG CMD...      starts CMD in the background, output to LOG; its pid is in $spawned
#                              and it is stopped (by that pid) at exit. CMD runs in an empty folder
#                              of its own: hosts look for plug-ins in their working folder too
#                              (Audacity 3.2.4 crashes at start on any entry of a folder "lv2"
#                              there, such as the project's source folder)
#   peer_stop PID              stops one process started with peer_spawn: TERM, then KILL after 5 s
#   peer_xvfb                  starts Xvfb on a free display (the server picks it) and exports
#                              DISPLAY once the server accepts connections
#   peer_jack                  starts JACK's dummy driver under a private server name, exported as
#                              JACK_DEFAULT_SERVER, once jack_wait sees it running
#   peer_wait SECONDS CMD...   polls CMD every 0.2 s until it succeeds; fails after SECONDS
#   peer_row HOST VERSION FILE SCAN LISTED RENDER EDITOR
#                              prints the check's result line for the compatibility matrix (the
#                              format is described at the top of scripts/compatibility)
#   peer_check TEXT COND       prints "ok   TEXT" or "FAIL TEXT" (COND 1 or 0) and counts failures
#                              in $failures

peer_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
peer_pids=()
peer_leftovers=()
failures=0

# peer_keep_evidence: the failed check's files, into build/peers/NAME/ (replacing a former run's).
peer_keep_evidence() {
    local dest=$peer_root/build/peers/$peer_name
    rm -rf "$dest"
    mkdir -p "$dest"
    (cd "$work" && find . -path ./wine -prune -o -path ./empty -prune -o -type f -size -20M \
        -exec cp --parents -t "$dest" {} + 2>/dev/null) || true
    echo "   the check failed: its screenshots, logs and files are in ${dest#"$peer_root"/}"
}

peer_cleanup() {
    local status=$? i
    if [ -n "${work:-}" ] && [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -z "${PEER_KEEP:-}" ]; then
        peer_keep_evidence
    fi
    for ((i = ${#peer_pids[@]} - 1; i >= 0; i--)); do peer_stop "${peer_pids[$i]}"; done
    # Wine's server for the private prefix (and whatever still runs in it) outlives the host.
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && command -v wineserver >/dev/null; then
        timeout 30 wineserver -k >/dev/null 2>&1 || true
        timeout 30 wineserver -w >/dev/null 2>&1 || true
        if [ -n "${peer_own_prefix:-}" ]; then rm -rf "$WINEPREFIX"; fi
    fi
    for i in "${peer_leftovers[@]}"; do rm -f "$i"; done
    if [ -n "${work:-}" ] && [ -z "${PEER_KEEP:-}" ]; then rm -rf "$work"; fi
}

peer_wine_prefix() {
    local root=${TUBE_WINE_ROOT:-$peer_root/build/wine}
    mkdir -p "$root/run"
    WINEPREFIX=$(mktemp -d "$root/run/peer-$peer_name.XXXXXX")
    rmdir "$WINEPREFIX"
    peer_own_prefix=1
    "$peer_root/tests/support/wine_prefix" copy 64 "$WINEPREFIX"
}

peer_begin() {
    peer_name=$1
    peer_start=$(date +%s.%N)
    work=$(mktemp -d "${TMPDIR:-/tmp}/peer-$peer_name.XXXXXX")
    [ -n "${PEER_KEEP:-}" ] && echo "   (keeping $work)"
    trap peer_cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$work/empty" "$work/home" "$work/tmp" "$work/run" "$work/config" "$work/cache" "$work/data"
    chmod 700 "$work/run"
    export HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
    export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
    export WINEPREFIX=$work/wine
}

peer_spawn() {
    local log=$1
    shift
    (cd "$work/empty" && exec "$@") >"$log" 2>&1 &
    spawned=$!
    peer_pids+=("$spawned")
}

peer_stop() {
    local pid=$1 n
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((n = 0; n < 50; n++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

peer_wait() {
    local limit=$1 n
    shift
    for ((n = 0; n < limit * 5; n++)); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

peer_xvfb() {
    local fifo=$work/xvfb.display
    rm -f "$fifo"
    mkfifo "$fifo"
    # With -displayfd the server takes the first free display and writes its number once it is
    # ready for clients; -noreset keeps it from resetting when its last client leaves, which on a
    # loaded machine refused the next client.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$work/xvfb.log" 2>&1 &
    peer_pids+=("$!")
    local number
    if ! read -r -t 30 number <"$fifo"; then
        echo "   Xvfb did not start: $(tail -3 "$work/xvfb.log")"
        return 1
    fi
    export DISPLAY=:$number
}

peer_jack() {
    export JACK_DEFAULT_SERVER=peer$$ JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    peer_spawn "$work/jackd.log" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512
    timeout 30 jack_wait -w -t 30 >/dev/null 2>&1
}

peer_row() {
    local seconds f
    seconds=$(awk -v a="$peer_start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
    f=$3
    # The file as the project names it, never this machine's path.
    case "$f" in "$peer_root"/*) f=${f#"$peer_root"/} ;; /*) f=$(basename "$f") ;; esac
    printf 'matrix-row\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$f" "$4" "$5" "$6" "$7" "$seconds"
}

peer_check() {
    if [ "$2" = 1 ]; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}

# peer_version PACKAGE: the package's Debian version without its revision ("3.2.4" of "3.2.4+dfsg-1").
peer_version() {
    dpkg-query -W -f '${Version}' "$1" 2>/dev/null | sed -E 's/^[0-9]+://; s/[-+~].*//'
}

# wav_data FILE: the byte offset and size of the data chunk of a RIFF WAVE file ("OFFSET SIZE").
wav_data() {
    local f=$1 off=12 id size total
    total=$(stat -c %s "$f")
    while [ $((off + 8)) -le "$total" ]; do
        id=$(dd if="$f" bs=1 skip="$off" count=4 2>/dev/null)
        size=$(od -An -tu4 -j $((off + 4)) -N4 "$f" | tr -d ' ')
        if [ "$id" = data ]; then
            echo "$((off + 8)) $size"
            return 0
        fi
        off=$((off + 8 + size + size % 2))
    done
    return 1
}

# wav_samples_differ A B [BYTES]: how many 32-bit samples differ between the data of two WAV files of
# one sample format, over the first BYTES bytes of data (default: all of the shorter); the files'
# data sizes go to stderr when they differ.
wav_samples_differ() {
    local oa sa ob sb n
    read -r oa sa <<<"$(wav_data "$1")"
    read -r ob sb <<<"$(wav_data "$2")"
    n=${3:-$((sa < sb ? sa : sb))}
    [ "$sa" = "$sb" ] || echo "   data sizes differ: $sa and $sb bytes" >&2
    { cmp -l <(tail -c +$((oa + 1)) "$1" | head -c "$n") <(tail -c +$((ob + 1)) "$2" | head -c "$n") 2>/dev/null || true; } |
        awk '{print int(($1 - 1) / 4)}' | uniq | wc -l
}
