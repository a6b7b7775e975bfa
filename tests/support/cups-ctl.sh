#!/bin/bash
# Throwaway CUPS scheduler with one PDF queue for the print tests and benches.
#   cups-ctl.sh start <dir>   own cupsd (configuration, spool, logs under a
#                             short /tmp folder named in <dir>/root), listening
#                             only on a local socket, with the queue "LmvPdf"
#                             (cups-pdf) as default destination. Writes:
#                               <dir>/server   the socket; use as CUPS_SERVER
#                               <dir>/queue    the queue name
#                               <dir>/out      folder the printed PDFs land in
#                               <dir>/state    "ready", or "unavailable: why"
#   cups-ctl.sh stop <dir>    stops that cupsd by its pid and removes its files
#
# The system's own scheduler and queues are never touched. cups-pdf reads its
# settings only from /etc/cups; each instance gets its own file there
# ("cups-pdf-lmv<hash>.conf", named by the queue's device URI) and removes it
# on stop.
#
# The cups-pdf backend must run as root, so the scheduler can only run as root
# with cupsd and cups-pdf installed; otherwise start writes "unavailable" and
# succeeds, and the tests skip. Anything else that fails is an error.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile=$dir/cupsd.pid
queue=LmvPdf
# One cups-pdf settings file per instance, so build folders can run side by side.
tag=lmv$(printf '%s' "$dir" | md5sum | cut -c1-12)
pdfconf=/etc/cups/cups-pdf-$tag.conf

alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n "$state" && "$state" != Z ]]
}

unavailable() {
    echo "unavailable: $*" >"$dir/state"
    echo "cups-ctl: printing tests will be skipped: $*"
    exit 0
}

stop_server() {
    if [[ -f "$pidfile" ]]; then
        local pid
        pid=$(cat "$pidfile" 2>/dev/null || true)
        if [[ "$pid" =~ ^[0-9]+$ ]] && alive "$pid"; then
            kill -TERM "$pid" 2>/dev/null || true
            for _ in $(seq 1 100); do
                alive "$pid" || break
                sleep 0.1
            done
            alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$pidfile"
    fi
    if [[ -f "$dir/root" ]]; then
        local root
        root=$(cat "$dir/root")
        [[ "$root" == /tmp/lmv-cups.* ]] && rm -rf "$root"
        rm -f "$dir/root"
    fi
    rm -f "$pdfconf" "$dir/server" "$dir/queue" "$dir/state"
    rm -rf "$dir/out"
}

start_server() {
    stop_server
    [[ $(id -u) -eq 0 ]] || unavailable "cupsd and the cups-pdf backend need root"
    command -v cupsd >/dev/null || unavailable "cupsd is not installed"
    command -v lpadmin >/dev/null || unavailable "lpadmin is not installed"
    local backend=/usr/lib/cups/backend/cups-pdf
    [[ -x $backend ]] || unavailable "the cups-pdf backend is not installed"
    local ppd
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
        /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n 1 || true)
    [[ -n "$ppd" ]] || unavailable "no cups-pdf PPD found"

    # Short path: the socket name is limited, and the filters run as lp and
    # must reach the spool through every parent folder.
    local root
    root=$(mktemp -d /tmp/lmv-cups.XXXXXX)
    echo "$root" >"$dir/root"
    chmod 755 "$root"
    mkdir -p "$root"/{conf,conf/ppd,spool,spool/tmp,cache,state,log,pdfspool,pdflog} "$dir/out"
    chmod 755 "$root/conf" "$root/cache" "$root/state" "$root/log"
    chown root:lp "$root/spool" && chmod 710 "$root/spool"
    chmod 1777 "$root/spool/tmp"
    chmod 1777 "$dir/out"
    local sock=$root/cups.sock

    cat >"$root/conf/cupsd.conf" <<EOF
LogLevel warn
MaxLogSize 0
Listen $sock
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$root/conf/cups-files.conf" <<EOF
ServerRoot $root/conf
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
FileDevice No
EOF

    cat >"$pdfconf" <<EOF
Out $dir/out
AnonDirName $dir/out
Spool $root/pdfspool
Log $root/pdflog
Grp root
Label 2
TitlePref 0
EOF

    setsid cupsd -f -c "$root/conf/cupsd.conf" -s "$root/conf/cups-files.conf" \
        </dev/null >"$root/log/cupsd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$pidfile"
    local up=0
    for _ in $(seq 1 200); do
        alive "$pid" || break
        if lpstat -h "$sock" -r 2>/dev/null | grep -q 'is running'; then
            up=1
            break
        fi
        sleep 0.1
    done
    if ((!up)); then
        echo "cupsd did not start:" >&2
        cat "$root/log/cupsd.out" "$root/log/error_log" >&2 2>/dev/null || true
        stop_server
        exit 1
    fi
    if ! lpadmin -h "$sock" -p "$queue" -E -v "cups-pdf:/$tag" -P "$ppd" >"$root/log/lpadmin.out" 2>&1 ||
        ! lpadmin -h "$sock" -d "$queue" >>"$root/log/lpadmin.out" 2>&1; then
        echo "lpadmin failed:" >&2
        cat "$root/log/lpadmin.out" >&2
        stop_server
        exit 1
    fi
    echo "$sock" >"$dir/server"
    echo "$queue" >"$dir/queue"
    echo ready >"$dir/state"
    echo "CUPS on $sock (pid $pid), queue $queue, output $dir/out"
}

case "$cmd" in
start) start_server ;;
stop) stop_server ;;
*)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
