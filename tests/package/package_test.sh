#!/usr/bin/env bash
# Makes the Debian package from a Release tree (argument 1) with CPack, unpacks it into a scratch root as
# any user can, and checks it as a person installing it would meet it: the files in their places, the
# menu entry, the metainfo and the file type valid, the installed programs starting (the window offscreen),
# and lintian without errors.
set -euo pipefail
tree=$(cd "$1" && pwd)
scratch=$(mktemp -d)
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$tree"
rm -f kavor-setup_*.deb
cpack -G DEB > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$tree"/kavor-setup_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# What the package says of itself.
control=$(dpkg-deb -f "$deb")
echo "$control"
grep -q '^Section: electronics$' <<<"$control" || fail "section"
grep -q '^Depends: .*libqt6serialport6' <<<"$control" || fail "dependencies from the shared libraries"
grep -q 'libasan' <<<"$control" && fail "a sanitized program in the package"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kavor-setup usr/bin/kavorctl \
  usr/lib/kavorsetup/kavor2-emulator usr/lib/kavorsetup/avr910-emulator \
  usr/share/applications/ru.norvask.KavorSetup.desktop \
  usr/share/metainfo/ru.norvask.KavorSetup.metainfo.xml \
  usr/share/mime/packages/ru.norvask.KavorSetup.xml \
  usr/share/icons/hicolor/scalable/apps/ru.norvask.KavorSetup.svg \
  usr/share/icons/hicolor/48x48/apps/ru.norvask.KavorSetup.png \
  usr/share/doc/kavor-setup/copyright usr/share/doc/kavor-setup/changelog.gz \
  usr/share/man/man1/kavor-setup.1.gz usr/share/man/man1/kavorctl.1.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done

desktop-file-validate "$root/usr/share/applications/ru.norvask.KavorSetup.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/ru.norvask.KavorSetup.metainfo.xml" || fail "metainfo"
# The file type compiles into the database the desktop reads.
cp -r "$root/usr/share/mime" "$scratch/mime"
update-mime-database "$scratch/mime" > "$scratch/mime.log" 2>&1 || { cat "$scratch/mime.log" >&2; fail "file type"; }
grep -q 'application/x-kavor-configuration' "$scratch/mime/globs2" || fail "the file type's glob"

export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
"$root/usr/bin/kavorctl" --help > "$scratch/kavorctl-help" || fail "kavorctl --help"
grep -q 'new' "$scratch/kavorctl-help" || fail "kavorctl --help lists the commands"
[ "$("$root/usr/bin/kavor-setup" --version)" = "kavor-setup $(dpkg-deb -f "$deb" Version)" ] || fail "kavor-setup --version"
"$root/usr/bin/kavor-setup" --help | grep -q 'ФАЙЛ.kcf' || fail "kavor-setup --help"

# The window, offscreen, with a configuration made by the installed kavorctl: it has started once Qt draws
# the main window (the painting log says so).
"$root/usr/bin/kavorctl" new --generation 2 -o "$scratch/site.kcf"
: > "$scratch/window.log"
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.widgets.painting=true" \
  "$root/usr/bin/kavor-setup" "$scratch/site.kcf" 2> "$scratch/window.log" &
program=$!
deadline=$((SECONDS + 60))
until grep -q 'Drawing .* of TFmMain' "$scratch/window.log"; do
  kill -0 "$program" 2>/dev/null || { cat "$scratch/window.log" >&2; fail "kavor-setup ended at start"; }
  [ $SECONDS -lt $deadline ] || fail "kavor-setup showed no window within 60 s"
  sleep 0.2
done
kill "$program"
wait "$program" 2>/dev/null || true
program=

# Errors fail; warnings and notes are printed for the person reading the log.
lintian --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
echo "package test passed"
