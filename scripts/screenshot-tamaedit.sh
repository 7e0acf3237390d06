#!/usr/bin/env bash
# Makes docs/tamaedit.png: builds tamaedit and tamadic, converts a small dictionary, opens it
# in the editor under Xvfb, adds a word with real keys, and grabs the window with its frame.
# Re-run it whenever the window changes: scripts/screenshot-tamaedit.sh [BUILD_DIR]
set -euo pipefail
TAMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$TAMA_ROOT/scripts/screenshot.sh"
tama_screenshot_prepare "${1:-}" tamaedit tamadic
printf 'あい\t愛\nあい\t藍\nあお\t青\nあか\t赤\nあき\t秋\nあさ\t朝\nあし\t足\nあめ\t雨\nいぬ\t犬\nうみ\t海\nえき\t駅\nおと\t音\nかき\t柿\n' |
    euc "$work/kihon.u"
"$build/tools/tamadic" build -o "$work/SAMPLE.DIC" "$work/kihon.u" >&2

cat > "$work/grab.sh" <<'INNER'
set -euo pipefail
ICEWM_PRIVCFG="$WORK/icewm" icewm >/dev/null 2>&1 &
sleep 1
"$TAMAEDIT" "$WORK/SAMPLE.DIC" >/dev/null 2>&1 &
app=$!
window="$(xdotool search --sync --onlyvisible --name 'TAMA辞書エディタ')"
xdotool windowmove "$window" 24 24
xdotool windowactivate --sync "$window"
sleep 1
# Window coordinates are the client area's plus the menu bar, in pixels (15 twips each).
xdotool mousemove --window "$window" 278 84 click 1   # the reading box
sleep 0.3
# The keyboard sequence: reading, Enter, word, Enter, Enter. The reading goes in as katakana
# and the filter turns it into hiragana.
xdotool type --delay 60 'アイ'
xdotool key Return
xdotool type --delay 60 '哀'
xdotool key Return Return
sleep 1
xdotool mousemove 0 0
sleep 0.5
import -frame -window "$window" "$OUT"
# SIGTERM would ask about the word just added; the picture is all that is wanted.
kill -KILL "$app"
INNER

cd "$work"
WORK="$work" TAMAEDIT="$build/editor/window/tamaedit" OUT="$TAMA_ROOT/docs/tamaedit.png" \
    xvfb-run -a -s "-screen 0 640x600x24 -dpi 96" bash "$work/grab.sh"
echo "Wrote $TAMA_ROOT/docs/tamaedit.png" >&2
