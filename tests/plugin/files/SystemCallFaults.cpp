/*
 * Stands between the program and four system calls, and makes one chosen call fail or changes a
 * file just before it. A test arms a single fault with a path and perhaps some bytes; each wrapper
 * then compares the armed fault and the path with its own call, and otherwise hands the call on.
 * The fault and its data are shared by all threads: the data is guarded by a lock, and the fault
 * itself is atomic so that it can be looked at without the lock. Faults that alter a file disarm
 * themselves once used, while failing calls go on failing until disarmed.
 */
#include "SystemCallFaults.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern "C"
{
// The linker binds these names to the real functions. Code here that needs a real call must use
// them, as the plain names lead back into the wrappers.
int __real_open (const char* path, int flags, ...);
int __real_fsync (int fd);
ssize_t __real_read (int fd, void* buffer, size_t size);
int __real_rename (const char* from, const char* to);
}

namespace quorvane::testing::faults
{

namespace
{
    enum class Fault
    {
        none,
        fsync,
        collide,
        fifo,
        grow,
        rename,
    };

    // Read on every call, so an unarmed call costs one atomic load and never takes the lock.
    std::atomic<Fault> armed { Fault::none };
    std::mutex lock;
    std::string target, content, madePath;
    int renameError = 0;

    // Finds the path through the link that Linux keeps for each open descriptor. readlink adds no
    // terminator, so the returned length decides where the text ends. A failure gives an empty
    // path.
    std::string pathOf (int fd)
    {
        char path[PATH_MAX] {};
        const auto procPath = "/proc/self/fd/" + std::to_string (fd);
        const auto length = ::readlink (procPath.c_str(), path, sizeof (path) - 1);
        return length > 0 ? std::string (path, static_cast<std::size_t> (length)) : std::string();
    }

    void writeWhole (const std::string& path, int flags, const std::string& bytes)
    {
        // The callers hold the lock, so a plain open would enter the wrapper and could try to take
        // it a second time.
        const int fd = __real_open (path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, bytes.data(), bytes.size());
            ::close (fd);
        }
    }

    void arm (Fault fault, const std::string& path, const std::string& bytes)
    {
        const std::lock_guard<std::mutex> held (lock);
        target = path;
        content = bytes;
        madePath.clear();
        // The fault is set last, when the path and bytes that belong to it are in place.
        armed = fault;
    }

    /** The fault `fault` when it is armed: the lock is then held by `held`. */
    bool isArmed (Fault fault, std::unique_lock<std::mutex>& held)
    {
        // Looks twice: once without the lock to keep ordinary calls cheap, and again with it,
        // since another thread may have used up or disarmed the fault in between. In that case it
        // returns false with the lock still held, which the callers must allow for.
        if (armed.load() != fault)
            return false;
        held = std::unique_lock<std::mutex> (lock);
        return armed.load() == fault;
    }
}

void failFsyncOn (const std::string& namePart) { arm (Fault::fsync, namePart, {}); }
void collideAtCreate (const std::string& namePart, const std::string& bytes) { arm (Fault::collide, namePart, bytes); }
void fifoAtOpen (const std::string& path) { arm (Fault::fifo, path, {}); }
void growAtRead (const std::string& path, const std::string& bytes) { arm (Fault::grow, path, bytes); }

void failRenameOf (const std::string& path, int errorNumber)
{
    arm (Fault::rename, path, {});
    const std::lock_guard<std::mutex> held (lock);
    renameError = errorNumber;
}

std::string collided()
{
    const std::lock_guard<std::mutex> held (lock);
    return madePath;
}

void disarm()
{
    const std::lock_guard<std::mutex> held (lock);
    // The recorded path is kept, so collided() still answers after this, until the next fault is
    // armed.
    armed = Fault::none;
}

} // namespace quorvane::testing::faults

using namespace quorvane::testing::faults;

extern "C"
{
int __wrap_open (const char* path, int flags, ...)
{
    mode_t mode = 0;
    // A mode is passed only with these flags, and reading an argument that is not there is
    // undefined. O_TMPFILE includes the bit of O_DIRECTORY, so all its bits are compared.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list arguments;
        va_start (arguments, flags);
        mode = static_cast<mode_t> (va_arg (arguments, int));
        va_end (arguments);
    }

    std::unique_lock<std::mutex> held;
    if ((flags & O_CREAT) != 0 && isArmed (Fault::collide, held) && std::string (path).find (target) != std::string::npos)
    {
        // The file exists by the time the real open runs, so an open with O_EXCL fails with
        // EEXIST.
        writeWhole (path, O_CREAT | O_TRUNC, content);
        madePath = path;
        armed = Fault::none;
    }
    else if (held.owns_lock())
        held.unlock();

    // The lock must be free before this check, which may take it again. After a collision it is
    // still held, but no fault is armed then, so the check returns before locking.
    if (isArmed (Fault::fifo, held) && path == target)
    {
        ::unlink (path);
        ::mkfifo (path, 0600);
        armed = Fault::none;
    }
    // Released before the real call, because opening a FIFO can block and would keep other threads
    // waiting for the lock.
    if (held.owns_lock())
        held.unlock();
    return __real_open (path, flags, mode);
}

int __wrap_fsync (int fd)
{
    std::unique_lock<std::mutex> held;
    if (isArmed (Fault::fsync, held) && pathOf (fd).find (target) != std::string::npos)
    {
        errno = EIO;
        return -1;
    }
    return __real_fsync (fd);
}

ssize_t __wrap_read (int fd, void* buffer, size_t size)
{
    std::unique_lock<std::mutex> held;
    if (isArmed (Fault::grow, held) && pathOf (fd) == target)
    {
        // The bytes arrive before the real read, so a size the program took earlier is now too
        // small.
        writeWhole (target, O_APPEND, content);
        armed = Fault::none;
    }
    if (held.owns_lock())
        held.unlock();
    return __real_read (fd, buffer, size);
}

int __wrap_rename (const char* from, const char* to)
{
    std::unique_lock<std::mutex> held;
    if (isArmed (Fault::rename, held) && from == target)
    {
        errno = renameError;
        return -1;
    }
    return __real_rename (from, to);
}
}
