#!/usr/bin/python3
"""pyftpdlib server for the fetch benchmark: optionally holds back every
reply (a store's slow link) and writes one line per connection and command
to a log, so that logons and round trips can be counted for any client.

    bench_ftp_server.py --port N --root DIR --user U --password P [--delay-ms N] --log FILE

Log lines: "CONNECT", then the command verb of each command received.
Prints "ready" on stdout once listening.
"""
import argparse
import logging
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--delay-ms", type=int, default=0)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()

    def note(text):
        # Reopened per line: the benchmark truncates the file between runs.
        with open(args.log, "a") as f:
            f.write(text + "\n")

    class Handler(FTPHandler):
        def handle(self):
            note("CONNECT")
            super().handle()

        def pre_process_command(self, line, cmd, arg):
            note(cmd)
            return super().pre_process_command(line, cmd, arg)

        def respond(self, resp, logfun=None):
            if args.delay_ms > 0:
                time.sleep(args.delay_ms / 1000.0)
            if logfun is None:
                return super().respond(resp)
            return super().respond(resp, logfun)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "FTP server ready."
    Handler.permit_foreign_addresses = False
    config_logging(level=logging.WARNING)
    server = FTPServer((args.host, args.port), Handler)
    server.max_cons = 64
    print("ready", flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
