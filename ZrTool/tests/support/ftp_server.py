"""FTP server on 127.0.0.1 for the download tests.

Usage: ftp_server.py <root folder> <user> <password>
Prints the port it listens on as the first line of its output. The first
download of a file whose name starts with "cut_" stops after 100000 bytes
and is answered 426, as a broken transfer is; later downloads are whole.
"""
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, FileProducer, _FileReadWriteError
from pyftpdlib.servers import FTPServer

CUT_AFTER = 100000
cut_done = set()


class CutProducer(FileProducer):
    def __init__(self, file, type):
        FileProducer.__init__(self, file, type)
        self.left = CUT_AFTER

    def more(self):
        if self.left <= 0:
            raise _FileReadWriteError(errno.EIO, "transfer cut")
        data = self.file.read(min(self.buffer_size, self.left))
        self.left -= len(data)
        return data


class Handler(FTPHandler):
    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        if cmd == "RETR" and file is not None:
            name = os.path.basename(file.name)
            if name.startswith("cut_") and name not in cut_done:
                cut_done.add(name)
                data = CutProducer(file, self._current_type)
        return FTPHandler.push_dtp_data(self, data, isproducer, file, cmd)


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    Handler.authorizer = authorizer
    Handler.use_sendfile = False
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
