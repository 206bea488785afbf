"""Frees the entries of JACK's server registry that servers no longer running have left behind.

jack_registry.py prune      prints one line for each entry it freed

JACK keeps the servers of the whole machine in one shared registry (/dev/shm/jack-shm-registry) with
room for eight. A server that ends normally takes its entry out; one killed (a test that ran out of
time is killed whole, its server with it) leaves it there, and JACK reclaims an entry only for a new
server of the same name. The tests name every server anew, so after a few such kills every new server
fails with "Too many servers already active". An entry whose process no longer exists is freed here,
under the registry's own lock (JACK's System V semaphore), as JACK itself would free one of its name.
An entry of a process that still exists, or of another user's, is left alone.
"""
import ctypes
import ctypes.util
import mmap
import os
import struct
import sys

REGISTRY = "/dev/shm/jack-shm-registry"
MAGIC = b"KCAJ"
SEMAPHORE_KEY = 0x282929
SEM_UNDO = 0x1000
# The header: magic (4), protocol (2, padded to 4), type (4), size (4), header length (4), entry
# length (4); then eight servers, each a pid and a name of 257 bytes, padded to 264.
SERVERS_AT = 24
SERVER_COUNT = 8
SERVER_SIZE = 264


class SemBuf(ctypes.Structure):
    _fields_ = [("sem_num", ctypes.c_ushort), ("sem_op", ctypes.c_short), ("sem_flg", ctypes.c_short)]


class RegistryLock:
    """JACK's lock of the registry, or none when no server has made it yet."""

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.semaphore = self.libc.semget(SEMAPHORE_KEY, 0, 0)

    def change(self, by):
        operation = SemBuf(0, by, SEM_UNDO)
        if self.semaphore != -1 and self.libc.semop(self.semaphore, ctypes.byref(operation), 1) != 0:
            sys.exit(f"JACK's registry lock: {os.strerror(ctypes.get_errno())}")

    def __enter__(self):
        self.change(-1)

    def __exit__(self, *unused):
        self.change(1)


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def prune():
    if not os.path.exists(REGISTRY):
        return
    with open(REGISTRY, "r+b") as file, RegistryLock():
        registry = mmap.mmap(file.fileno(), SERVERS_AT + SERVER_COUNT * SERVER_SIZE)
        if registry[:4] != MAGIC or struct.unpack_from("<I", registry, 16)[0] != SERVERS_AT + SERVER_COUNT * SERVER_SIZE:
            sys.exit(f"{REGISTRY} is not a JACK registry of the layout known here")
        for index in range(SERVER_COUNT):
            at = SERVERS_AT + index * SERVER_SIZE
            pid = struct.unpack_from("<i", registry, at)[0]
            if pid > 0 and not running(pid):
                name = registry[at + 4:at + SERVER_SIZE].split(b"\0")[0].decode(errors="replace")
                registry[at:at + SERVER_SIZE] = bytes(SERVER_SIZE)
                print(f"freed the entry of {name}, whose server {pid} is gone")
        registry.close()


if __name__ == "__main__":
    if sys.argv[1:] != ["prune"]:
        sys.exit(__doc__)
    prune()
