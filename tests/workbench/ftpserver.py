#!/usr/bin/python3
"""An anonymous, read-only FTP server on 127.0.0.1 for the download tests.

    ftpserver.py FOLDER

Serves FOLDER on a free port, prints the port on a line of its own, and
stops when its standard input closes (when the test that started it ends).
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    config_logging(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[1], perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)

    def stop_when_input_closes():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
