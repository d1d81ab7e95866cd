#!/usr/bin/python3
"""A FUSE file system for tests that has neither hard links nor renameat2's flags.

Usage: no_links_fs.py BACKING_FOLDER MOUNT_POINT

Mirrors BACKING_FOLDER at MOUNT_POINT (a loopback) and answers as VirtualBox
shared folders and many FUSE mounts do: link() fails with EPERM, and as the
daemon has no rename2, the kernel answers renameat2(RENAME_NOREPLACE) with
EINVAL. Runs in the foreground until the mount point is unmounted or the
process gets SIGTERM. Exits with 77 when fusepy is missing and with 76 when
the file system cannot be mounted here, each with the reason on standard
error.
"""
import errno
import os
import sys

try:
    import fusepy
except ImportError as error:
    sys.stderr.write("fusepy cannot be imported: %s\n" % error)
    sys.exit(77)


class NoLinks(fusepy.Operations):
    use_ns = True

    def __init__(self, root):
        self.root = os.path.realpath(root)

    def __call__(self, op, path, *args):
        return super().__call__(op, self.root + path, *args)

    def real(self, path):
        return self.root + path

    def getattr(self, path, fh=None):
        info = os.fstat(fh) if fh is not None else os.lstat(path)
        entry = {key: getattr(info, key) for key in ("st_gid", "st_mode", "st_nlink", "st_size", "st_uid")}
        for key in ("st_atime", "st_ctime", "st_mtime"):
            entry[key] = getattr(info, key + "_ns")
        return entry

    def access(self, path, mode):
        if not os.access(path, mode, follow_symlinks=False):
            raise fusepy.FuseOSError(errno.EACCES)

    def link(self, target, source):
        raise fusepy.FuseOSError(errno.EPERM)

    def rename(self, old, new):
        os.rename(old, self.real(new))

    def symlink(self, target, source):
        os.symlink(source, target)

    def readlink(self, path):
        return os.readlink(path)

    def chmod(self, path, mode):
        os.chmod(path, mode, follow_symlinks=False)

    def chown(self, path, uid, gid):
        os.chown(path, uid, gid, follow_symlinks=False)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(path, follow_symlinks=False)
        else:
            os.utime(path, ns=times, follow_symlinks=False)

    def mkdir(self, path, mode):
        os.mkdir(path, mode)

    def rmdir(self, path):
        os.rmdir(path)

    def unlink(self, path):
        os.unlink(path)

    def mknod(self, path, mode, dev):
        os.mknod(path, mode, dev)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(path)

    def create(self, path, mode, fi=None):
        return os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(path, flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(path, length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        info = os.statvfs(path)
        return {key: getattr(info, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag", "f_frsize",
            "f_namemax")}


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: no_links_fs.py BACKING_FOLDER MOUNT_POINT\n")
        return 2
    backing, mount_point = sys.argv[1], sys.argv[2]
    try:
        # hard_remove: an open file that is removed goes at once (no .fuse_hidden files).
        fusepy.FUSE(NoLinks(backing), mount_point, foreground=True, nothreads=True, hard_remove=True,
                    fsname="zorv-no-links")
    except RuntimeError as error:
        sys.stderr.write("cannot mount %s (libfuse answered %s)\n" % (mount_point, error))
        return 76
    return 0


if __name__ == "__main__":
    sys.exit(main())
