#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, checks the layout a desktop expects, and plays
# the installed program headless from an unrelated folder: first where it was installed, then
# moved elsewhere (a relocated prefix), each time reading the data it was installed with.
# Usage: installed_game_plays.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 source=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/elsewhere"
DESTDIR="$work/root" "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
prefix=$work/root/usr

for f in bin/hordeway share/hordeway/ui/interface.json share/hordeway/sounds \
         share/applications/org.hordeway.Hordeway.desktop share/metainfo/org.hordeway.Hordeway.metainfo.xml; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/hordeway.png
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # A PNG's width and height are big-endian words at bytes 16 and 20.
  [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] ||
    fail "the ${size}x${size} icon has another size"
done
desktop-file-validate "$prefix/share/applications/org.hordeway.Hordeway.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.hordeway.Hordeway.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt"; fail "the metainfo is not valid"; }
diff -r "$source/data/ui" "$prefix/share/hordeway/ui" >/dev/null || fail "the installed data differs from data/"

# Plays until the first stage is won; prints where the data came from.
play() {
  local binary=$1 name=$2
  shift 2
  (cd "$work/elsewhere" && env -u HORDEWAY_DATA ALSOFT_DRIVERS=null "$binary" --headless --verbose --seed 3 --fixed-dt 0.02 \
     --autoplay --quit-on celebrate --seconds 200 --trace-every 50 --prefs "$work/prefs-$name" --trace "$work/$name.jsonl" "$@") \
     >"$work/$name.out" 2>&1 || { cat "$work/$name.out"; fail "$name: the installed game exited with an error"; }
  tail -n 2 "$work/$name.jsonl" | grep -q '"state":"celebrate"' || fail "$name: the installed game did not win a stage"
}

play "$prefix/bin/hordeway" installed
grep -qF "data from '$prefix/share/hordeway'" "$work/installed.out" || fail "installed: did not read its installed data"

mv "$work/root/usr" "$work/moved"
play "$work/moved/bin/hordeway" moved
grep -qF "data from '$work/moved/share/hordeway'" "$work/moved.out" || fail "moved: did not read the data beside it"

# --data still wins over the data beside the program; a few frames show which was read.
(cd "$work/elsewhere" && env -u HORDEWAY_DATA ALSOFT_DRIVERS=null "$work/moved/bin/hordeway" --headless --verbose --frames 30 \
   --fixed-dt 0.02 --seed 3 --prefs "$work/prefs-override" --data "$source/data") >"$work/override.out" 2>&1 ||
  { cat "$work/override.out"; fail "override: the game exited with an error"; }
grep -qF "data from '$source/data'" "$work/override.out" || fail "override: --data was not used"
echo "the installed game plays from $prefix, from a moved prefix and with --data"
