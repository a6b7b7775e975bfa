#!/bin/bash
# Installs what the build, the tests and the demo need on Debian 12, and
# extracts the FTP servers (which conflict as packages) into the tools folder:
#   $LMV_TOOLS_DIR (default: <repo>/.tools)/proftpd   proftpd + mod_deflate (+ mod_vroot)
#   $LMV_TOOLS_DIR/vsftpd                             vsftpd
# Idempotent and quiet; does nothing when everything is there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
tools=${LMV_TOOLS_DIR:-$repo/.tools}

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-pdf-dev libqt6sql6-mysql qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
    libgl-dev zlib1g-dev libssl-dev
    # Qt's own texts (Yes, No, Cancel) in Swedish: qt_sv.qm
    qt6-translations-l10n
    # page text for the viewer's search, read beside Qt PDF
    libpoppler-cpp-dev
    # the text index of the local publications: Qt SQL's SQLite driver
    # (Debian's libsqlite3, with its full-text search FTS5)
    libqt6sql6-sqlite
    # unpacking an update's archive
    libarchive-dev
    # services for tests and demo
    mariadb-server mariadb-client
    python3 python3-pyftpdlib python3-reportlab openssl
    cups cups-bsd printer-driver-cups-pdf
    xvfb xauth x11-utils imagemagick poppler-utils curl lftp
    # the accessibility suite: a D-Bus session with the accessibility bus, as
    # a desktop with a screen reader gives a program
    dbus-daemon at-spi2-core
    # libraries of the extracted proftpd and vsftpd
    libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3 libwrap0 libsodium23
    libcap2 libacl1 libidn2-0 libpam0g
    # printing: print jobs are handed to CUPS through its library; printing
    # to a file copies the chosen pages with qpdf
    libcups2-dev libqpdf-dev
    # the sanitizer and fuzzing build: clang, its sanitizer and libFuzzer
    # runtimes, llvm-symbolizer for readable stacks
    clang libclang-rt-14-dev llvm
)

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "install-tools: need root or sudo to run: $*" >&2
        return 1
    fi
}

installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$4 == "installed" {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ((${#missing[@]})); then
    echo "install-tools: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! { as_root apt-get update -q && as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "install-tools: apt-get failed" >&2
        exit 1
    fi
fi

# Extract one or more packages into a folder, once.
extract() {
    local dest=$1
    shift
    local stamp="$dest/.packages"
    local want="$*"
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
        return 0
    fi
    local dl
    dl=$(mktemp -d)
    chmod 755 "$dl"
    if ! (cd "$dl" && apt-get download -q "$@") >"$log" 2>&1; then
        # Package lists may be missing on a fresh machine.
        as_root apt-get update -q >>"$log" 2>&1 || true
        if ! (cd "$dl" && apt-get download -q "$@") >>"$log" 2>&1; then
            tail -n 20 "$log" >&2
            echo "install-tools: apt-get download $* failed" >&2
            rm -rf "$dl"
            exit 1
        fi
    fi
    rm -rf "$dest"
    mkdir -p "$dest"
    local deb
    for deb in "$dl"/*.deb; do
        dpkg-deb -x "$deb" "$dest"
    done
    rm -rf "$dl"
    printf '%s' "$want" >"$stamp"
    echo "install-tools: extracted $* into $dest"
}

mkdir -p "$tools"
extract "$tools/proftpd" proftpd-core proftpd-mod-vroot
extract "$tools/vsftpd" vsftpd

# The extracted binaries must find their libraries.
for bin in "$tools/proftpd/usr/sbin/proftpd" "$tools/vsftpd/usr/sbin/vsftpd"; do
    if ldd "$bin" | grep -q 'not found'; then
        ldd "$bin" | grep 'not found' >&2
        echo "install-tools: $bin is missing libraries" >&2
        exit 1
    fi
done
