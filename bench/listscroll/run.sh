#!/usr/bin/env bash
# The list at scale in the window, against a throwaway MariaDB.
#   bench/listscroll/run.sh BUILD_DIR [bench_listscroll options, e.g. --publications 10000]
exec bash "$(dirname "${BASH_SOURCE[0]}")/../with-mariadb.sh" bench_listscroll "$@"
