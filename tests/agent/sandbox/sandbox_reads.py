"""Reads of the secret canaries as inotify sees them. The atime alone is not enough: the request's user owns
its files, so it may open them with O_NOATIME (tar --atime-preserve=system) or put the atime back after
reading (tar --atime-preserve). inotify reports every read whatever the atime does. An open alone reads
nothing (df opens the files it is given), so it does not count."""
import ctypes
import ctypes.util
import os
import struct

IN_ACCESS = 0x001
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000
_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


class ReadWatch:
    """Watches files (by inode: the request's mount namespace sees the same ones) from creation to read_names."""

    def __init__(self, paths):
        self.fd = _libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.names = {}
        for name, path in paths.items():
            wd = _libc.inotify_add_watch(self.fd, os.fsencode(path), IN_ACCESS)
            if wd < 0:
                raise OSError(ctypes.get_errno(), "inotify_add_watch " + path)
            self.names[wd] = name

    def read_names(self):
        """The names of the files read since the watch began; the watch ends."""
        found = set()
        try:
            while True:
                try:
                    data = os.read(self.fd, 1 << 16)
                except BlockingIOError:
                    break
                offset = 0
                while offset + 16 <= len(data):
                    wd, mask, _, length = struct.unpack_from("iIII", data, offset)
                    offset += 16 + length
                    if mask & (IN_ACCESS) and wd in self.names:
                        found.add(self.names[wd])
        finally:
            os.close(self.fd)
        return found
