#!/usr/bin/env bash
# Makes a deployment's update signing key pair in DIR:
#   lumivara-update-private.pem  keep it off the update server, with whoever publishes versions
#   lumivara-update.pem          the public key; name it in the deployment file ([Update] PublicKey=)
#   update-key.sh DIR
set -euo pipefail
dir=${1:?usage: update-key.sh DIR}
mkdir -p "$dir"
private="$dir/lumivara-update-private.pem"
public="$dir/lumivara-update.pem"
[ ! -e "$private" ] || { echo "update-key: $private exists; not replaced" >&2; exit 1; }
(umask 077 && openssl genpkey -algorithm ed25519 -out "$private")
openssl pkey -in "$private" -pubout -out "$public"
echo "private key: $private"
echo "public key:  $public"
