#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a throwaway
# root and checks its files, its dependencies and that the program it holds
# starts and tells its version.
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls lumivara-client_*_*.deb)
fail() { echo "check-package: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/lumivara-client ./usr/bin/lumivara-metafile \
         ./usr/share/applications/lumivara-client.desktop \
         ./usr/share/icons/hicolor/scalable/apps/lumivara-client.svg \
         ./usr/share/man/man1/lumivara-client.1.gz; do
  grep -qx "$f" <<<"$files" || fail "$deb lacks $f"
done
extra=$(grep -v -e '/$' -e '^./usr/bin/lumivara-' -e '^./usr/share/applications/' -e '^./usr/share/icons/' \
             -e '^./usr/share/man/' <<<"$files" || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6core6 libqt6widgets6 libqt6pdf6 libqt6sql6-mysql qt6-qpa-plugins libcups2 zlib1g libarchive13 \
         libpoppler-cpp0v5 libqpdf29; do
  grep -q "\\b$d\\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = lumivara-client ] || fail "wrong package name"

dpkg-deb -x "$deb" root
desktop-file-validate root/usr/share/applications/lumivara-client.desktop 2>/dev/null ||
  ! command -v desktop-file-validate >/dev/null || fail "the desktop entry does not validate"
version=$(root/usr/bin/lumivara-client --version)
grep -q "^Lumivara Publish Client $(dpkg-deb -f "$deb" Version) " <<<"$version" || fail "--version says: $version"
root/usr/bin/lumivara-client --help | grep -q -- "--sync" || fail "--help lacks the modes"
zcat root/usr/share/man/man1/lumivara-client.1.gz | grep -q '^\.TH LUMIVARA-CLIENT 1' || fail "man page unreadable"
echo "check-package: $deb ok ($(du -k "$deb" | cut -f1) KiB)"
