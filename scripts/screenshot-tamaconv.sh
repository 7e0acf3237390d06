#!/usr/bin/env bash
# Makes docs/tamaconv.png: builds tamaconv, starts it under Xvfb in a folder of small text
# dictionaries, adds them all, runs a conversion with real clicks, and grabs the window with
# its frame. Re-run it whenever the window changes: scripts/screenshot-tamaconv.sh [BUILD_DIR]
set -euo pipefail
TAMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$TAMA_ROOT/scripts/screenshot.sh"
tama_screenshot_prepare "${1:-}" tamaconv
printf 'あい\t愛\nあい\t藍\nあお\t青\nあか\t赤\nいぬ\t犬\nうみ\t海\n' | euc "$work/kihon.u"
printf 'かき\t柿\nかき\t牡蠣\nさくら\t桜\nそら\t空\nねこ\t猫\n' | euc "$work/seikatsu.u"
printf 'とうきょう\t東京\nおおさか\t大阪\nきょうと\t京都\n' | euc "$work/chimei.u"

cat > "$work/grab.sh" <<'INNER'
set -euo pipefail
ICEWM_PRIVCFG="$WORK/icewm" icewm >/dev/null 2>&1 &
sleep 1
"$TAMACONV" >/dev/null 2>&1 &
app=$!
window="$(xdotool search --sync --onlyvisible --name 'TAMA辞書コンバーター')"
xdotool windowmove "$window" 24 24
sleep 1
# Window coordinates are the client area's, in pixels (15 twips each).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
click 218 56    # 全て追加
click 220 188   # 変換開始
sleep 2         # the run is a few lines; let the labels settle
xdotool mousemove 0 0
sleep 0.5
import -frame -window "$window" "$OUT"
kill "$app"
INNER

cd "$work"
WORK="$work" TAMACONV="$build/converter/window/tamaconv" OUT="$TAMA_ROOT/docs/tamaconv.png" \
    xvfb-run -a -s "-screen 0 640x480x24 -dpi 96" bash "$work/grab.sh"
test -s "$work/TAMA.DIC"
echo "Wrote $TAMA_ROOT/docs/tamaconv.png" >&2
