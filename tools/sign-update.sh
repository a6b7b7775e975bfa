#!/usr/bin/env bash
# Writes the control file "Lumivara Client.INF" for an archive of a new
# version and its Ed25519 signature "Lumivara Client.INF.sig" into OUTDIR,
# beside a copy of the archive: the three files to publish in the update
# server's folder "/client".
#   sign-update.sh ARCHIVE VERSION PRIVATE_KEY OUTDIR
set -euo pipefail
usage="usage: sign-update.sh ARCHIVE VERSION PRIVATE_KEY OUTDIR"
archive=${1:?$usage}; version=${2:?$usage}; key=${3:?$usage}; out=${4:?$usage}
[[ "$version" =~ ^[0-9]{1,9}(\.[0-9]{1,9}){0,3}$ ]] || { echo "sign-update: \"$version\" is not a version of numbers" >&2; exit 2; }
name=$(basename "$archive")
[[ "$name" == *.tar.gz ]] || { echo "sign-update: the archive must be a .tar.gz" >&2; exit 2; }
mkdir -p "$out"
control="$out/Lumivara Client.INF"
[ "$(cd "$(dirname "$archive")" && pwd)/$name" = "$(cd "$out" && pwd)/$name" ] || cp "$archive" "$out/$name"
printf '[Update]\r\nVersion=%s\r\nArchive=%s\r\nSize=%s\r\nSHA256=%s\r\n' \
  "$version" "$name" "$(stat -c %s "$archive")" "$(sha256sum "$archive" | cut -d' ' -f1)" >"$control"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$control" -out "$control.sig"
echo "signed: $control (+ .sig) for $name, version $version"
