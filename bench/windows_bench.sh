#!/usr/bin/env bash
# bench/windows_bench.sh [BUILD_DIR [ROUNDS]]
#
# The windows as a user meets them: real programs on a real X server (Xvfb, with IceWM as the
# window manager), driven by real keys and clicks (xdotool), on a dictionary at the format's
# limit (195,066 entries, made by make_text_dictionary). Each step is timed from the key or click
# until the program is idle again, three ways: the processor time it spent (user and system
# time of all its threads, from /proc), the wall time to idle (what the user waits, a save's
# flush to the disk included), and the longest time its thread stayed away from its event loop
# (the longest a _NET_WM_PING sent every few milliseconds by bench/event_loop_probe waited for
# its answer; more than 50 ms is felt as a freeze). Each is set against a baseline process on
# the same input, timed the same way as a whole process, which stands for the least such a step
# could cost:
#
#   start        tamaedit to a painted, idle window       the same widgets in a plain Qt program
#   open         Enter on FILE in the 開く dialog          decoding the file once: iconv -c -f CP932
#   save         上書き保存 (Ctrl+S), flushed               building it from text: tamadic build of
#                                                          FILE's dump
#   search       検索 run again, its 1,000 hits refilled   reading every entry: tamadic dump FILE
#   add, delete  an entry at the front of the list        decoding the file once
#   deltab       a whole tab (あ, the front) deleted       decoding the file once
#   undo         the tab's delete undone (Ctrl+Z)          decoding the file once
#   sort         the tab sorted by a click on 読み          sorting the whole dump: LC_ALL=C sort
#   import       ﾃｷｽﾄ辞書の取り込み of the text file into   building the same pairs: tamadic build
#                an empty editor, in the file's order      of the text file
#   importmix    the same, its lines shuffled              tamadic build of the shuffled file
#   convert      tamaconv's 変換開始 on the text file       tamadic build of the text file
#
# WINDOWS_BENCH_PARTS (editor_round import_in_order import_mixed converter_round by default)
# names the parts of a round to run.
# ROUNDS rounds (default 5) run everything in turn, so each ratio is taken within one round;
# the medians of the rounds are printed, with the X server's own time beside them. It installs
# xvfb, icewm, xdotool and libxcb's headers when they are missing, and builds what it runs in
# BUILD_DIR (build/).
set -euo pipefail
TAMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$TAMA_ROOT/scripts/screenshot.sh"
rounds="${2:-5}"
tama_packages+=(libxcb1-dev)
tama_screenshot_prepare "${1:-}" tamaedit tamaconv tamadic make_text_dictionary \
    plain_editor_window process_times event_loop_probe
build="$(cd "$build" && pwd)" # the programs start in other folders
tamaedit="$build/editor/window/tamaedit"
tamaconv="$build/converter/window/tamaconv"
tamadic="$build/tools/tamadic"
plain="$build/bench/plain_editor_window"
times="$build/bench/process_times"
probe="$build/bench/event_loop_probe"

mkdir "$work/text" "$work/edit" "$work/mixed"
"$build/bench/make_text_dictionary" "$work/text/big.u" >&2
"$tamadic" build -o "$work/BIG.DIC" "$work/text/big.u" >&2
"$tamadic" dump "$work/BIG.DIC" >"$work/dump.u"
# The same lines in another order, the same every run.
awk 'BEGIN { srand(7) } { printf "%.9f\t%s\n", rand(), $0 }' "$work/text/big.u" | sort -k1,1 |
    cut -f2- >"$work/mixed/mixed.u"

# The X server, on a display of its own choosing; closed with the script.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
app=""
windowmanager=""
cleanup() {
    local p
    # The programs answer SIGTERM by asking about unsaved changes, which nobody answers here.
    [ -z "$app" ] || kill -KILL "$app" 2>/dev/null || true
    [ -z "${PROBE_PID:-}" ] || kill "$PROBE_PID" 2>/dev/null || true
    for p in "$windowmanager" "$xserver"; do [ -z "$p" ] || kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
read -r -t 20 -u "$displayfd" display || {
    echo "windows_bench: Xvfb did not start" >&2
    exit 1
}
export DISPLAY=":$display"
ICEWM_PRIVCFG="$work/icewm" icewm >/dev/null 2>&1 &
windowmanager=$!
sleep 1

# A pause without starting a process for it.
exec {pausefd}<> <(:)
pause() { read -r -t "$1" -u "$pausefd" || true; }

# Processor time of a running process so far, all its threads, in microseconds, into
# cpu_value: a thread that has ended (a file dialog's helper) still counts with its last
# figure, so that the total never goes down.
declare -A task_ns
cpu_of() {
    local total=0 task ns _
    for task in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$task" 2>/dev/null || continue
        task_ns[$task]=$ns
    done
    for task in "${!task_ns[@]}"; do
        [[ "$task" == /proc/"$1"/* ]] && total=$((total + task_ns[$task]))
    done
    cpu_value=$((total / 1000))
}

# Waits until process $1 has used at least 0.5 ms more than $2, then until it has stayed
# under 0.2 ms for 100 ms; sets settled to its processor time when that quiet spell began.
settle() {
    local pid="$1" from="$2" samples=() now n
    for ((n = 0; n < 1500; n++)); do
        pause 0.02
        cpu_of "$pid"
        now=$cpu_value
        samples+=("$now")
        ((now - from >= 500)) || continue
        local k=${#samples[@]}
        if ((k > 5 && now - samples[k - 6] < 200)); then
            settled="${samples[k - 6]}"
            return 0
        fi
    done
    echo "windows_bench: process $pid did not settle after: ${step:-its start}" >&2
    import -window root /tmp/windows_bench-unsettled.png 2>/dev/null &&
        echo "windows_bench: the screen then is in /tmp/windows_bench-unsettled.png" >&2
    exit 1
}

# Runs the command given after the process id, then keeps the process's and the X server's
# processor time until the process has settled, in microseconds, in measured_app and
# measured_x.
measure() {
    local pid="$1"
    shift
    local before xbefore
    cpu_of "$pid"
    before=$cpu_value
    cpu_of "$xserver"
    xbefore=$cpu_value
    step="$*"
    "$@"
    settle "$pid" "$before"
    measured_app=$((settled - before))
    cpu_of "$xserver"
    measured_x=$((cpu_value - xbefore))
}
# record NAME COMMAND...: runs the command with the probe timing it against the running
# program, as figures NAME: processor time, wall time to idle and the longest time away from
# the event loop, in microseconds, and the X server's processor time meanwhile.
declare -A figure xfigure wall gap base basewall
record() {
    local name="$1"
    shift
    local xbefore line
    cpu_of "$xserver"
    xbefore=$cpu_value
    step="$*"
    echo start >&"${PROBE[1]}"
    "$@"
    read -r -t 90 -u "${PROBE[0]}" line || line="unsettled"
    set -- $line
    if [ "$#" -ne 3 ]; then
        echo "windows_bench: process $app did not settle after: $step" >&2
        import -window root /tmp/windows_bench-unsettled.png 2>/dev/null &&
            echo "windows_bench: the screen then is in /tmp/windows_bench-unsettled.png" >&2
        exit 1
    fi
    wall[$name]=$1
    gap[$name]=$2
    figure[$name]=$3
    cpu_of "$xserver"
    xfigure[$name]=$((cpu_value - xbefore))
}

# start NAME FOLDER TITLE COMMAND...: starts a program in a folder and records its start, to
# a painted and idle window, as figure NAME; sets app (its pid) and window.
start() {
    local name="$1" folder="$2" title="$3"
    shift 3
    local xbefore
    cpu_of "$xserver"
    xbefore=$cpu_value
    step="the start of $1"
    (cd "$folder" && exec "$@" >/dev/null 2>&1) &
    app=$!
    window=""
    local n
    for ((n = 0; n < 600; n++)); do
        kill -0 "$app" 2>/dev/null || {
            echo "windows_bench: $1 ended before its window showed" >&2
            exit 1
        }
        window="$(xdotool search --onlyvisible --pid "$app" --name "$title" | head -n 1)" || true
        [ -z "$window" ] || break
        pause 0.05
    done
    [ -n "$window" ] || {
        echo "windows_bench: no window of $1 showed" >&2
        exit 1
    }
    settle "$app" 0
    figure[$name]=$settled
    cpu_of "$xserver"
    xfigure[$name]=$((cpu_value - xbefore))
}
# Starts the probe of the running program's event loop, which first measures what its pings
# cost the program while it is idle.
watch() {
    coproc PROBE { exec "$probe" "$window" "$app"; }
    local ready
    read -r -t 20 -u "${PROBE[0]}" ready _ && [ "$ready" = ready ] || {
        echo "windows_bench: the event loop probe did not start" >&2
        exit 1
    }
}
stop() {
    if [ -n "${PROBE_PID:-}" ]; then
        echo quit >&"${PROBE[1]}" 2>/dev/null || true
        wait "$PROBE_PID" 2>/dev/null || true
        PROBE_PID=""
    fi
    # Not SIGTERM: that asks about the benchmark's unsaved changes and waits for an answer.
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}

# baseline NAME -- COMMAND...: the command's processor and wall time as a whole process, the
# medians of five runs, since one run of some tens of milliseconds is at the machine's mercy.
baseline() {
    local name="$1"
    shift
    local cpus=() walls=() cpu w _ i
    for ((i = 0; i < 5; i++)); do
        read -r cpu w _ < <("$times" "$@")
        cpus+=("$cpu")
        walls+=("$w")
    done
    base[$name]="$(median_of "${cpus[@]}")"
    basewall[$name]="$(median_of "${walls[@]}")"
}
# same_file FILE EXPECTED WHAT: whether a step left the file it should have.
same_file() {
    cmp -s "$1" "$2" && return 0
    echo "windows_bench: $3 did not give the expected file; its entries against the expected:" >&2
    diff <("$tamadic" dump --encoding utf-8 "$2" 2>&1) <("$tamadic" dump --encoding utf-8 "$1" 2>&1) |
        head -n 5 >&2 || true
    return 1
}

keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
# One key for a timed step: xdotool then waits for nothing after it, so that the wall time to
# idle is the program's.
key() { xdotool key --clearmodifiers --delay 0 "$1"; }
# xdotool types a character the keyboard lacks by mapping a key to it for a moment; the
# program must have read the key before the mapping goes back, so each waits a little.
type_text() {
    xdotool type --delay 100 "$1"
    pause 0.3
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# The median of the numbers given.
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$(((${#} + 1) / 2))p"; }

editor_round() {
    local file="$work/edit/BIG.DIC"
    # A start is short beside the machine's noise: the plain window and the editor start in
    # turn three times, and the round takes the median of each.
    local plains=() starts=() xplains=() xstarts=() i
    for ((i = 0; i < 3; i++)); do
        start plain "$work" 'TAMA辞書エディタ' "$plain"
        stop
        plains+=("${figure[plain]}")
        xplains+=("${xfigure[plain]}")
        start start "$work/edit" 'TAMA辞書エディタ' "$tamaedit"
        starts+=("${figure[start]}")
        xstarts+=("${xfigure[start]}")
        ((i == 2)) || stop
    done
    figure[plain]="$(median_of "${plains[@]}")"
    xfigure[plain]="$(median_of "${xplains[@]}")"
    figure[start]="$(median_of "${starts[@]}")"
    xfigure[start]="$(median_of "${xstarts[@]}")"

    cp "$work/BIG.DIC" "$file"
    watch
    xdotool windowactivate --sync "$window" >/dev/null
    pause 0.3

    # 開く, the file's name typed into the dialog (ASCII, which the keyboard has), and Enter.
    measure "$app" keys ctrl+o
    xdotool type --delay 10 "$file"
    pause 0.3
    record open key Return
    xdotool search --onlyvisible --pid "$app" --name 'BIG.DIC' >/dev/null || {
        echo "windows_bench: the file did not open" >&2
        return 1
    }

    # The save replaces the file by a new one, with the same bytes.
    local before
    before="$(stat -c %i "$file")"
    record save key ctrl+s
    [ "$(stat -c %i "$file")" != "$before" ] || {
        echo "windows_bench: the save did not write" >&2
        return 1
    }
    same_file "$file" "$work/BIG.DIC" "the save" || return 1

    measure "$app" keys ctrl+f
    type_text 'か'
    measure "$app" keys Return
    record search key Return
    measure "$app" keys Escape

    # "、" sorts before every reading of the symbols' tab, which comes first.
    click 278 84 # the reading box
    pause 0.3
    type_text '、'
    keys Return
    pause 0.2
    type_text '亜'
    keys Return
    pause 0.3
    record add key Return
    keys shift+Tab # from the word box back to the grid, the new entry's row current
    pause 0.2
    record delete key Delete
    measure "$app" keys ctrl+s
    same_file "$file" "$work/BIG.DIC" "an add and a delete at the front" || return 1

    # The whole tab あ, at the front of the list, its rows all selected in the grid: deleted in
    # one step, the delete undone, and the tab sorted by its readings.
    measure "$app" keys ctrl+Tab # from 記号 to あ
    click 99 214                 # a row of the grid
    pause 0.2
    keys ctrl+a
    pause 0.2
    record deltab key Delete
    measure "$app" keys ctrl+s
    local left
    left="$("$tamadic" dump "$file" | wc -l)"
    ((left < 195066 - 20000)) || {
        echo "windows_bench: the tab's delete left $left entries" >&2
        return 1
    }
    record undo key ctrl+z
    record sort click 119 160 # the header 読み
    measure "$app" keys ctrl+s
    same_file "$file" "$work/BIG.DIC" "the tab's delete undone" || return 1
    stop
}

# import_round NAME TEXT: ﾃｷｽﾄ辞書の取り込み of TEXT into a fresh editor, its format found by
# itself, as figure NAME, from the format box's OK to the box that says how many went in; the
# list is saved to check that all of them did.
import_round() {
    local name="$1" text="$2" saved="$work/edit/IMPORTED.DIC"
    rm -f "$saved"
    start launch "$work/edit" 'TAMA辞書エディタ' "$tamaedit"
    watch
    xdotool windowactivate --sync "$window" >/dev/null
    pause 0.3
    measure "$app" keys alt+t i
    xdotool type --delay 10 "$text"
    pause 0.3
    measure "$app" keys Return # the file, then the box that asks for its format
    pause 1                    # which comes after the file dialog has gone
    record "$name" key Return
    measure "$app" keys Return # the box that says how many went in
    measure "$app" keys ctrl+shift+s # 名前を付けて保存
    xdotool type --delay 10 "$saved"
    pause 0.3
    measure "$app" keys Return
    local entries
    entries="$("$tamadic" dump "$saved" 2>/dev/null | wc -l)"
    [ "$entries" = 195066 ] || {
        echo "windows_bench: the import of $text gave $entries entries" >&2
        return 1
    }
    stop
}
import_in_order() { import_round import "$work/text/big.u"; }
import_mixed() { import_round importmix "$work/mixed/mixed.u"; }

converter_round() {
    rm -f "$work/text/TAMA.DIC"
    start converter "$work/text" 'TAMA辞書コンバーター' "$tamaconv"
    watch
    xdotool windowactivate --sync "$window" >/dev/null
    pause 0.3
    measure "$app" click 218 56 # 全て追加
    record convert click 220 188 # 変換開始
    same_file "$work/text/TAMA.DIC" "$work/BIG.DIC" "the conversion" || return 1
    stop
}

names=(start open save search add delete deltab undo sort import importmix convert)
declare -A against=([start]=plain [open]=iconv [save]=build_dump [search]=dump [add]=iconv
    [delete]=iconv [deltab]=iconv [undo]=iconv [sort]=sort_dump [import]=build_text
    [importmix]=build_mixed [convert]=build_text)
# WINDOWS_BENCH_PARTS names the rounds' parts to run (all by default), to look at a few steps
# without waiting for the rest.
parts="${WINDOWS_BENCH_PARTS:-editor_round import_in_order import_mixed converter_round}"
for part in $parts; do
    case "$part" in
        editor_round | import_in_order | import_mixed | converter_round) ;;
        *)
            echo "windows_bench: no part $part (editor_round, import_in_order, import_mixed," \
                "converter_round)" >&2
            exit 2
            ;;
    esac
done
for ((round = 1; round <= rounds; round++)); do
    echo "round $round of $rounds ..." >&2
    # A key or click that a loaded machine lost shows in the files; the round is run again.
    for part in $parts; do
        for ((attempt = 1; ; attempt++)); do
            "$part" && break
            stop
            ((attempt < 3)) || exit 1
            echo "windows_bench: running $part again" >&2
        done
    done
    baseline iconv -- iconv -c -f CP932 -t UTF-8 "$work/BIG.DIC"
    baseline build_dump -- "$tamadic" build -o "$work/baseline.DIC" "$work/dump.u"
    baseline dump -- "$tamadic" dump "$work/BIG.DIC"
    baseline sort_dump -- env LC_ALL=C sort "$work/dump.u"
    baseline build_text -- "$tamadic" build -o "$work/baseline.DIC" "$work/text/big.u"
    baseline build_mixed -- "$tamadic" build -o "$work/baseline.DIC" "$work/mixed/mixed.u"
    base[plain]="${figure[plain]:-0}"
    basewall[plain]=0
    wall[start]=0
    gap[start]=0
    for name in "${names[@]}"; do
        [ -n "${figure[$name]+set}" ] || continue # its part was not run
        k="${against[$name]}"
        echo "$name ${figure[$name]} ${xfigure[$name]} ${base[$k]} ${wall[$name]}" \
            "${basewall[$k]} ${gap[$name]}"
    done >>"$work/figures"
done

awk -v order="${names[*]}" '
    function median(list,   v, n, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function most(list,   v, n, i, m) {
        n = split(list, v, " "); m = v[1]
        for (i = 2; i <= n; i++) if (v[i] + 0 > m + 0) m = v[i]
        return m
    }
    {
        app[$1] = app[$1] " " $2; x[$1] = x[$1] " " $3; b[$1] = b[$1] " " $4
        ratio[$1] = ratio[$1] " " ($4 > 0 ? $2 / $4 : 0)
        w[$1] = w[$1] " " $5; bw[$1] = bw[$1] " " $6; g[$1] = g[$1] " " $7
        wratio[$1] = wratio[$1] " " ($6 > 0 ? $5 / $6 : 0)
    }
    END {
        split("the plain Qt window|iconv of the file|tamadic build of the dump|tamadic dump|" \
              "iconv of the file|iconv of the file|iconv of the file|iconv of the file|" \
              "LC_ALL=C sort of the dump|tamadic build of the text|" \
              "tamadic build of the shuffled|tamadic build of the text", what, "|")
        printf "%-9s %8s %6s %8s %6s %7s %7s %7s   %-30s %8s %8s\n", "", "cpu ms", "ratio",
            "wall ms", "ratio", "gap ms", "max", "X ms", "baseline", "cpu ms", "wall ms"
        n = split(order, names, " ")
        for (i = 1; i <= n; i++) {
            k = names[i]
            if (!(k in app)) continue  # its part was not run
            if (k == "start")
                printf "%-9s %8.1f %6.2f %8s %6s %7s %7s %7.1f   %-30s %8.1f %8s\n", k,
                    median(app[k]) / 1000, median(ratio[k]), "-", "-", "-", "-",
                    median(x[k]) / 1000, what[i], median(b[k]) / 1000, "-"
            else
                printf "%-9s %8.1f %6.2f %8.1f %6.2f %7.1f %7.1f %7.1f   %-30s %8.1f %8.1f\n", k,
                    median(app[k]) / 1000, median(ratio[k]), median(w[k]) / 1000,
                    median(wratio[k]), median(g[k]) / 1000, most(g[k]) / 1000,
                    median(x[k]) / 1000, what[i], median(b[k]) / 1000, median(bw[k]) / 1000
        }
    }' "$work/figures"
echo "(medians of $rounds rounds, each ratio taken within its round; cpu: the program's processor"
echo " time; wall: to idle; gap: the longest time away from its event loop, the median and the"
echo " most of the rounds; X ms: the X server's own time meanwhile)"
