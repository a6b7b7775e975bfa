#!/usr/bin/python3
"""pyftpdlib server for the tests, with optional faults.

Without fault options it is a plain pyftpdlib server with one account.
Fault options:
  --drop-after N      close data and control connection after N bytes of a RETR
  --never-greet       accept connections but never send the greeting
  --stall-on CMD      never answer the command CMD (e.g. RETR, SIZE)
  --mdtm-reply TEXT   answer every MDTM with TEXT (e.g. "502 Command not implemented.")
  --delay-ms N        wait N ms before every reply
  --listing MODE      what MLSD/LIST send instead of the folder's listing, still
                      confirmed with 226: "empty" (the data connection closes at
                      once), "garbage" (lines that are no listing), "cut" (the
                      listing ends in the middle of a line), "hide:TEXT" (lines
                      naming TEXT are left out, the files stay), "longline" (the
                      listing and then one line of 1 MB), "nosize" (MLSD lines
                      without their size fact)
  --retr-bytes N      every RETR sends N filler bytes instead of the file (a
                      file that grows without end, as far as a client can tell)
Prints "ready" on stdout once listening.
"""
import argparse
import re
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--drop-after", type=int, default=-1)
    ap.add_argument("--never-greet", action="store_true")
    ap.add_argument("--stall-on", default="")
    ap.add_argument("--mdtm-reply", default="")
    ap.add_argument("--delay-ms", type=int, default=0)
    ap.add_argument("--listing", default="")
    ap.add_argument("--retr-bytes", type=int, default=-1)
    ap.add_argument("--log", default="")
    args = ap.parse_args()

    class Filler:
        # A producer of N bytes, made as they are sent.
        def __init__(self, n):
            self.left = n

        def more(self):
            n = min(self.left, 65536)
            self.left -= n
            return b"x" * n

    class FaultDTP(DTPHandler):
        def close(self):
            if args.log and self.cmd == "RETR" and not getattr(self, "logged", False):
                self.logged = True
                # What the client let through before it closed the transfer.
                with open(args.log, "a") as f:
                    f.write("SENT %d\n" % self.tot_bytes_sent)
            return super().close()

        def send(self, data):
            limit = self.cmd_channel.drop_limit
            if limit < 0:
                return super().send(data)
            remaining = limit - self.tot_bytes_sent
            if remaining <= 0:
                if not self.cmd_channel.dropping:
                    self.cmd_channel.dropping = True
                    self.ioloop.call_later(0.05, self.cmd_channel.drop)
                return 0
            return super().send(data[:remaining])

    class FaultHandler(FTPHandler):
        dtp_handler = FaultDTP
        drop_limit = -1
        dropping = False

        def handle(self):
            if args.never_greet:
                return
            super().handle()

        def drop(self):
            # Abrupt end: no reply, both connections closed.
            if self.data_channel is not None:
                self.data_channel.close()
            self.close()

        def ftp_RETR(self, file):
            self.drop_limit = args.drop_after
            return super().ftp_RETR(file)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "RETR" and args.retr_bytes >= 0:
                if file is not None:
                    file.close()
                return super().push_dtp_data(Filler(args.retr_bytes), True, None, cmd)
            if not args.listing or cmd not in ("MLSD", "LIST", "NLST"):
                return super().push_dtp_data(data, isproducer, file, cmd)
            if isproducer:
                chunks = []
                while True:
                    chunk = data.more()
                    if not chunk:
                        break
                    chunks.append(chunk)
                data = b"".join(chunks)
            mode = args.listing
            if mode == "empty":
                data = b""
            elif mode == "garbage":
                data = b"this is no listing\r\nnor is this line\r\n"
            elif mode == "cut":
                lines = data.split(b"\r\n")
                keep = max(1, len(lines) // 2)
                data = b"\r\n".join(lines[:keep])
                data = data[: len(data) - min(5, len(lines[keep - 1]) // 2)]
            elif mode == "longline":
                data = data + b"type=file;size=1;modify=20240101000000; " + b"x" * (1024 * 1024) + b"\r\n"
            elif mode == "nosize":
                data = re.sub(rb"(?i)(^|;)size=\d+;", rb"\1", data, flags=re.M)
            elif mode.startswith("hide:"):
                text = mode[5:].encode("utf-8")
                data = b"".join(l + b"\r\n" for l in data.split(b"\r\n") if l and text not in l)
            return super().push_dtp_data(data, False, file, cmd)

        def pre_process_command(self, line, cmd, arg):
            if args.log:
                # One verb per line, so that a test can count logons and round trips.
                with open(args.log, "a") as f:
                    f.write(cmd + "\n")
            if args.stall_on and cmd == args.stall_on.upper():
                return
            if cmd == "MDTM" and args.mdtm_reply:
                self.respond(args.mdtm_reply)
                return
            return super().pre_process_command(line, cmd, arg)

        def respond(self, resp, logfun=None):
            if args.delay_ms > 0:
                time.sleep(args.delay_ms / 1000.0)
            if logfun is None:
                return super().respond(resp)
            return super().respond(resp, logfun)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    FaultHandler.authorizer = authorizer
    # sendfile() would bypass the byte counting of FaultDTP.send.
    FaultHandler.use_sendfile = args.drop_after < 0 and args.retr_bytes < 0
    FaultHandler.banner = "FTP server ready."
    FaultHandler.permit_foreign_addresses = False
    server = FTPServer((args.host, args.port), FaultHandler)
    server.max_cons = 64
    print("ready", flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
