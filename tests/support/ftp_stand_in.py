#!/usr/bin/python3
"""A stand-in for the upload server: an FTP server on loopback for the
submission tests and for trying the program out (./build.sh run).

Prints the port it listens on as its first line. With --watch-stdin it ends
when its standard input closes, so it never outlives the test that started
it, even one that crashed.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="folder the account stores into")
    parser.add_argument("--user", default="kalvor")
    parser.add_argument("--password", default="vorpal9")
    parser.add_argument("--port", type=int, default=0, help="0 for any free port")
    parser.add_argument("--read-only", action="store_true", help="the account may not store files")
    parser.add_argument("--throttle", type=int, default=0,
                        help="bytes per second the server reads from a client (0: no limit)")
    parser.add_argument("--watch-stdin", action="store_true", help="end when standard input closes")
    args = parser.parse_args()

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root),
                        perm="elr" if args.read_only else "elradfmw")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "Kalvor upload stand-in ready."
    if args.throttle > 0:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
        Handler.dtp_handler = Throttled

    server = FTPServer(("127.0.0.1", args.port), Handler)
    print(server.address[1], flush=True)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    if args.watch_stdin:
        threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
