#!/usr/bin/python3
"""A small FUSE file system over a real folder, as many network and cloud
file systems behave: the high-level interface without use_ino, so that every
entry of a listing has the inode number 0xFFFFFFFF, and with direct_io, so
that a read may return fewer bytes than asked.

    flat_fuse.py SOURCE MOUNTPOINT [--short N]

--short N cuts every read to at most N bytes. Runs in the foreground until
unmounted; the caller mounts and unmounts it.
"""

import argparse
import errno
import os

import fusepy


class Flat(fusepy.Operations):
    def __init__(self, source, short):
        self.source = source
        self.short = short

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            info = os.lstat(self._path(path))
        except OSError as error:
            raise fusepy.FuseOSError(error.errno)
        return {key: getattr(info, key) for key in (
            "st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
            "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        # Names only: without use_ino the library lists each with 0xFFFFFFFF.
        return [".", ".."] + sorted(os.listdir(self._path(path)))

    def open(self, path, flags):
        return os.open(self._path(path), flags & ~os.O_CREAT)

    def read(self, path, size, offset, fh):
        if self.short:
            size = min(size, self.short)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def unlink(self, path):
        os.unlink(self._path(path))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def statfs(self, path):
        info = os.statvfs(self._path(path))
        return {key: getattr(info, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
            "f_files", "f_flag", "f_frsize", "f_namemax")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("mountpoint")
    parser.add_argument("--short", type=int, default=0)
    args = parser.parse_args()
    fusepy.FUSE(Flat(os.path.abspath(args.source), args.short), args.mountpoint,
                foreground=True, direct_io=True, nothreads=False)


if __name__ == "__main__":
    main()
