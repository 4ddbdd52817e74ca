#!/usr/bin/env bash
# Opens the game's window four times over one preferences folder and reads what it remembered:
# the size of the first run comes back in the second, fullscreen is remembered with the
# windowed size kept for leaving it, and a torn file only means a first-run window.
# Usage: window_place_remembered.sh HORDEWAY WORK_DIR
set -euo pipefail
game=$1 work=$2
fail() { echo "FAIL: $*" >&2; cat "$work/window.json" >&2 2>/dev/null || true; exit 1; }
rm -rf "$work" "$work.log"
run() { "$game" --demo render --frames 3 --fixed-dt 0.02 --seed 1 --no-vsync --prefs "$work" "$@" >>"$work.log" 2>&1; }
field() { tr -d ' \n' <"$work/window.json" | grep -o "\"$1\":[^,}]*" | cut -d: -f2; }

run --size 300x420
[ "$(field width)x$(field height)" = 300x420 ] || fail "the first run's size was not written"
[ "$(field fullscreen)" = false ] || fail "a window run was remembered as fullscreen"
run
[ "$(field width)x$(field height)" = 300x420 ] || fail "the second run did not open at the remembered size"
run --fullscreen
[ "$(field fullscreen)" = true ] || fail "fullscreen was not remembered"
[ "$(field width)x$(field height)" = 300x420 ] || fail "the windowed size was lost while fullscreen"
run
[ "$(field fullscreen)" = true ] || fail "the run after a fullscreen one did not start fullscreen"
echo '{"x": 1, "wid' >"$work/window.json"
run
grep -q "window placement .* is not a JSON object" "$work.log" || fail "a torn file was not reported"
[ -n "$(field width)" ] || fail "a torn file was not replaced"
echo "the window's size and fullscreen come back between runs"
