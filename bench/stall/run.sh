#!/usr/bin/env bash
# Event-loop stall benchmark against a throwaway MariaDB.
#   bench/stall/run.sh BUILD_DIR [bench_stall options, e.g. --seconds 90 --stall-ms 30000]
exec bash "$(dirname "${BASH_SOURCE[0]}")/../with-mariadb.sh" bench_stall "$@"
