#!/usr/bin/env bash
# `make install` and `make package` as a user gets them: the build installed
# under a prefix of its own, and the Debian package unpacked into a root of its
# own; from each, `knotwisp` run from elsewhere finds its worker, studio and
# module and renders the demo to the same frames as the build does.
# Usage: installed_demo_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$build/bin/knotwisp" render --frames 0-3 -q -o "$work/built" --jobs 2

check_demo() {  # the installed command, its name for what is checked
  local command=$1 what=$2 out="$work/$2-out"
  [ -L "$(dirname "$command")/knotwisp" ] || fail "$what: bin/knotwisp is not a link into lib/knotwisp"
  (cd / && "$command" render --frames 0-3 -q -o "$out" --jobs 2) || fail "$what: the demo did not render"
  for f in "$work"/built/*.png; do
    cmp -s "$f" "$out/$(basename "$f")" || fail "$what: $(basename "$f") differs from the build's"
  done
  "$command" info | grep -q "Knotwisp" || fail "$what: info names no effect"
  echo "ok: $what renders the demo as the build does"
}

cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
check_demo "$work/prefix/bin/knotwisp" prefix

(cd "$build" && cpack -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/knotwisp_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in ffmpeg libcairo2 libpng16; do
  case "$depends" in *"$needed"*) ;; *) fail "package: Depends names no $needed: $depends" ;; esac
done
dpkg-deb -x "$deb" "$work/root"
check_demo "$work/root/usr/bin/knotwisp" package
