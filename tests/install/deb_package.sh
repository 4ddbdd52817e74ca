#!/usr/bin/env bash
# Builds the .deb with CPack and checks what a Debian system would see: the program and its
# data under /usr, and dependencies that are runtime packages, never -dev ones.
# Usage: deb_package.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
(cd "$work" && "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB >cpack.out 2>&1) || { cat "$work/cpack.out"; fail "cpack failed"; }
deb=$(ls "$work"/hordeway_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case ", $depends," in *-dev[,\ ]*) fail "a -dev package is a dependency: $depends" ;; esac
for package in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libepoxy0 libopenal1 libsqlite3-0 fonts-dejavu-core libgl1; do
  case ", $depends," in *", $package"[,\ ]*) ;; *) fail "$package is missing from Depends" ;; esac
done
case "$depends" in *libbullet*|*liblinearmath*) ;; *) fail "the physics library is missing from Depends" ;; esac

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/hordeway ./usr/share/hordeway/ui/interface.json ./usr/share/applications/org.hordeway.Hordeway.desktop \
         ./usr/share/metainfo/org.hordeway.Hordeway.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/hordeway.png; do
  grep -qF " $f" <<<"$contents" || fail "$f is not in the package"
done
echo "$(basename "$deb") holds the game; its dependencies are runtime packages"
