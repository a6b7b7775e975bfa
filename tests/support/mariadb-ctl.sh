#!/bin/bash
# Throwaway MariaDB server for the tests and the sandbox.
#   mariadb-ctl.sh start <dir>   data in <dir>/data, socket/pid/log in <dir>,
#                                the chosen loopback port in <dir>/port
#   mariadb-ctl.sh stop <dir>    stops the server by its pid, removes the data
# Accounts: root without password on loopback, and lmvtest/lmvtest with all
# privileges (both only reach this server, which lives for one run).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile=$dir/mariadbd.pid

PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

free_port() {
    "$PY" - <<'PYEOF'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PYEOF
}

# Unix socket paths are limited to 107 bytes; long build folders get one in /tmp.
socket_path() {
    if [[ -f "$dir/socketpath" ]]; then
        cat "$dir/socketpath"
        return
    fi
    local s=$dir/mariadbd.sock
    if (( ${#s} > 100 )); then
        s=$(mktemp -d /tmp/lmv-mariadb.XXXXXX)/mariadbd.sock
    fi
    echo "$s" >"$dir/socketpath"
    echo "$s"
}

# A process that has ended but was not reaped (its parent shell is gone)
# still answers kill -0; it counts as ended.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n "$state" && "$state" != Z ]]
}

stop_server() {
    if [[ -f "$pidfile" ]]; then
        local pid
        pid=$(cat "$pidfile" 2>/dev/null || true)
        if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid"; then
            kill -TERM "$pid" 2>/dev/null || true
            for _ in $(seq 1 300); do
                alive "$pid" || break
                sleep 0.1
            done
            if alive "$pid"; then
                kill -KILL "$pid" 2>/dev/null || true
                sleep 0.2
            fi
        fi
        rm -f "$pidfile"
    fi
    if [[ -f "$dir/socketpath" ]]; then
        local s
        s=$(cat "$dir/socketpath")
        rm -f "$s"
        [[ "$s" == /tmp/lmv-mariadb.* ]] && rmdir "$(dirname "$s")" 2>/dev/null || true
        rm -f "$dir/socketpath"
    fi
    rm -rf "$dir/data" "$dir/tmp"
    rm -f "$dir/port"
}

start_server() {
    # A server left over from an interrupted run is stopped first.
    stop_server
    mkdir -p "$dir/data" "$dir/tmp"
    local userarg=()
    [[ $(id -u) -eq 0 ]] && userarg=(--user=root)

    # No fsync anywhere: the data lives for one run only.
    local fast=(--innodb-flush-method=nosync --innodb-doublewrite=0 --innodb-flush-log-at-trx-commit=0
        --innodb-buffer-pool-size=64M --innodb-log-file-size=16M)
    if ! mariadb-install-db --no-defaults "${userarg[@]}" --datadir="$dir/data" \
        --auth-root-authentication-method=normal --skip-test-db \
        --skip-name-resolve "${fast[@]}" >"$dir/install.log" 2>&1; then
        cat "$dir/install.log" >&2
        exit 1
    fi

    local sock
    sock=$(socket_path)
    local attempt port pid
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        rm -f "$pidfile"
        # Own session: ctest must not wait for or signal the server.
        setsid mariadbd --no-defaults "${userarg[@]}" \
            --datadir="$dir/data" --tmpdir="$dir/tmp" \
            --bind-address=127.0.0.1 --port="$port" --socket="$sock" \
            --pid-file="$pidfile" --log-error="$dir/error.log" \
            --skip-name-resolve --skip-log-bin --skip-external-locking \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
            "${fast[@]}" \
            --max-connections=200 \
            </dev/null >/dev/null 2>&1 &
        pid=$!
        echo "$pid" >"$pidfile"
        local up=0
        for _ in $(seq 1 300); do
            if ! alive "$pid"; then
                break
            fi
            if mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root \
                -e 'SELECT 1' >/dev/null 2>&1; then
                up=1
                break
            fi
            sleep 0.1
        done
        if (( up )); then
            # mariadbd has written its own pid into the pid file by now.
            pid=$(cat "$pidfile")
            mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root <<'SQL'
CREATE USER IF NOT EXISTS 'lmvtest'@'%' IDENTIFIED BY 'lmvtest';
GRANT ALL PRIVILEGES ON *.* TO 'lmvtest'@'%' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
            echo "$port" >"$dir/port"
            echo "MariaDB on 127.0.0.1:$port (pid $pid)"
            return 0
        fi
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        # Port taken by someone else between the probe and the bind: try another.
        grep -q "Address already in use" "$dir/error.log" 2>/dev/null || break
    done
    echo "MariaDB did not start; see $dir/error.log" >&2
    tail -n 20 "$dir/error.log" >&2 || true
    stop_server
    exit 1
}

case "$cmd" in
start) start_server ;;
stop) stop_server ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
