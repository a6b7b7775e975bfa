#!/usr/bin/env bash
# Slow-database stall benchmark against a throwaway MariaDB.
#   bench/dbstall/run.sh BUILD_DIR [bench_dbstall options, e.g. --delay-ms 5000]
exec bash "$(dirname "${BASH_SOURCE[0]}")/../with-mariadb.sh" bench_dbstall "$@"
