#!/bin/bash
# Services for a demo run of the client on this machine:
#   demo-services.sh start <dir>   MariaDB with schema and seed, the publication
#                                  tree in <dir>/ftp served by proftpd, and
#                                  <dir>/home/Lumivara_Deploy.ini for --home <dir>/home
#   demo-services.sh stop <dir>    stops both servers (the files stay)
# Passwords are made at the first start and kept in <dir>/secrets; the FTP
# port is kept as well while it stays free, so a settings file written
# during the demo goes on working after a restart.
# DEMO_TODAY=YYYY-MM-DD places the publications around another day.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
support=$repo/tests/support
tools=${LMV_TOOLS_DIR:-$repo/.tools}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

customer_db=lmv_customer
store_db=lmv_store
webshop_db=lmv_webshop

# An ended process whose parent shell is gone may linger unreaped; it counts as ended.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n "$state" && "$state" != Z ]]
}

stop_ftp() {
    local pidfile=$dir/proftpd/proftpd.pid
    if [[ -f "$pidfile" ]]; then
        local pid
        pid=$(cat "$pidfile" 2>/dev/null || true)
        if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid"; then
            kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
            for _ in $(seq 1 50); do
                alive "$pid" || break
                sleep 0.1
            done
            kill -KILL -- "-$pid" 2>/dev/null || true
        fi
        rm -f "$pidfile"
    fi
}

free_port() {
    "$PY" - "$@" <<'PYEOF'
import socket, sys
want = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1] else 0
def try_bind(p):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p))
        return s.getsockname()[1]
    except OSError:
        return 0
    finally:
        s.close()
print(try_bind(want) if want and try_bind(want) else try_bind(0))
PYEOF
}

answers_ftp() (
    exec 2>/dev/null
    exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
    line=""
    read -r -t 2 line <&3 || true
    [[ "$line" == 220* ]]
)

secret() {
    # name -> value, made once
    local file=$dir/secrets/$1
    if [[ ! -s "$file" ]]; then
        openssl rand -hex 12 >"$file"
    fi
    cat "$file"
}

start_all() {
    stop_ftp
    "$support/install-tools.sh"
    mkdir -p "$dir/secrets" "$dir/home" "$dir/proftpd" "$dir/update/client"
    chmod 700 "$dir/secrets" "$dir/proftpd"
    local db_password ftp_password update_password
    db_password=$(secret db)
    ftp_password=$(secret ftp)
    update_password=$(secret update)

    # Database: schema and seed, and an account that may only read and write rows.
    "$support/mariadb-ctl.sh" start "$dir/mariadb" >/dev/null
    local db_port
    db_port=$(cat "$dir/mariadb/port")
    local sql=(mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$db_port" -u root)
    local db
    for db in "$customer_db" "$store_db" "$webshop_db"; do
        "${sql[@]}" -e "CREATE DATABASE \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
    done
    "${sql[@]}" "$customer_db" <"$here/schema/customer.sql"
    "${sql[@]}" "$store_db" <"$here/schema/store.sql"
    "${sql[@]}" "$webshop_db" <"$here/schema/webshop.sql"
    sed -E "s/^-- @database (customer|store|webshop)[[:space:]]*$/USE \`lmv_\1\`;/" "$here/seed.sql" | "${sql[@]}"
    "${sql[@]}" <<SQL
CREATE USER 'lmvdemo'@'127.0.0.1' IDENTIFIED BY '$db_password';
GRANT SELECT, INSERT, UPDATE ON \`$customer_db\`.* TO 'lmvdemo'@'127.0.0.1';
GRANT SELECT, INSERT, UPDATE ON \`$store_db\`.* TO 'lmvdemo'@'127.0.0.1';
GRANT SELECT, INSERT, UPDATE ON \`$webshop_db\`.* TO 'lmvdemo'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL

    # Publication tree, fresh for today.
    rm -rf "$dir/ftp"
    "$PY" "$here/make-publications.py" --out "$dir/ftp" --today "${DEMO_TODAY:-$(date +%F)}" \
        --manifest "$dir/publications.json"

    # Update server account: an empty /client folder (no newer version), and
    # a signing key pair whose public half goes to the deployment file.
    if [[ ! -s "$dir/secrets/update-signing-key.pem" ]]; then
        openssl genpkey -algorithm ed25519 -out "$dir/secrets/update-signing-key.pem" 2>/dev/null
    fi
    local public_key
    public_key=$(openssl pkey -in "$dir/secrets/update-signing-key.pem" -pubout -outform DER | base64 -w0)

    # proftpd: as root each account is chrooted into its folder; without root
    # mod_vroot gives the same view.
    local uid=0 gid=0 run_user=root run_group=root privileges="RootLogin               on"
    if [[ $(id -u) -ne 0 ]]; then
        uid=$(id -u)
        gid=$(id -g)
        run_user=$(id -un)
        run_group=$(id -gn)
        privileges=$'LoadModule              mod_vroot.c\nVRootEngine             on'
    fi
    local users=$dir/proftpd/ftpd.passwd
    {
        echo "lmvdemo:$(openssl passwd -6 "$ftp_password"):$uid:$gid::$dir/ftp:/bin/false"
        echo "lmvupdate:$(openssl passwd -6 "$update_password"):$uid:$gid::$dir/update:/bin/false"
    } >"$users"
    chmod 600 "$users"

    local previous=""
    [[ -f "$dir/ftp-port" ]] && previous=$(cat "$dir/ftp-port")
    local ftp_port attempt
    for attempt in 1 2 3; do
        ftp_port=$(free_port "$previous")
        previous=""
        local conf=$dir/proftpd/proftpd.conf
        local line
        while IFS= read -r line || [[ -n "$line" ]]; do
            line=${line//@PORT@/$ftp_port}
            line=${line//@ADDRESS@/127.0.0.1}
            line=${line//@USER@/$run_user}
            line=${line//@GROUP@/$run_group}
            line=${line//@AUTHUSERFILE@/$users}
            line=${line//@SYSTEMLOG@/$dir/proftpd/system.log}
            line=${line//@PIDFILE@/$dir/proftpd/proftpd.pid}
            line=${line//@SCOREBOARD@/$dir/proftpd/proftpd.scoreboard}
            line=${line//@MODULEPATH@/$tools/proftpd/usr/lib/proftpd}
            line=${line//@PRIVILEGES@/$privileges}
            printf '%s\n' "$line"
        done <"$support/proftpd.conf.in" >"$conf"
        chmod 600 "$conf"
        setsid "$tools/proftpd/usr/sbin/proftpd" -n -c "$conf" </dev/null >"$dir/proftpd/server.log" 2>&1 &
        local up=0
        for _ in $(seq 1 100); do
            if answers_ftp "$ftp_port"; then
                up=1
                break
            fi
            [[ -f "$dir/proftpd/proftpd.pid" ]] || sleep 0.05
            sleep 0.05
        done
        if ((up)); then
            break
        fi
        stop_ftp
        if ((attempt == 3)); then
            echo "proftpd did not start:" >&2
            tail -n 20 "$dir/proftpd/server.log" >&2
            exit 1
        fi
    done
    echo "$ftp_port" >"$dir/ftp-port"

    cat >"$dir/home/Lumivara_Deploy.ini" <<INI
[Ftp]
Host=127.0.0.1
Port=$ftp_port
Username=lmvdemo
Password=$ftp_password

[Database]
Host=127.0.0.1
Port=$db_port
Username=lmvdemo
Password=$db_password
CustomerDb=$customer_db
StoreDb=$store_db
WebShopDb=$webshop_db

[Update]
Host=127.0.0.1
Port=$ftp_port
Username=lmvupdate
Password=$update_password
PublicKey=$public_key

[Web]
ProductUrl=https://www.lumivara.example/
PartnerUrl=https://partner.lumivara.example/

[Text]
CodePage=Windows-1252
INI
    chmod 600 "$dir/home/Lumivara_Deploy.ini"

    echo "Sandbox services running:"
    echo "  MariaDB  127.0.0.1:$db_port  (databases $customer_db, $store_db, $webshop_db)"
    echo "  FTP      127.0.0.1:$ftp_port  serving $dir/ftp"
    echo "  Program folder: $dir/home"
}

case "$cmd" in
start) start_all ;;
stop)
    stop_ftp
    "$support/mariadb-ctl.sh" stop "$dir/mariadb"
    ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
