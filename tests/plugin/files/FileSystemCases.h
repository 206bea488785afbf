#pragma once

// What tests of the program's file reading and writing put on the disk: files of every type, links,
// permissions, and a limit on the size of files written.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvane::testing
{

/** Every name in `folder` whatever it names, sorted: what a failed write might have left there
    shows. */
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    if (auto* directory = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (directory))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.add (juce::String::fromUTF8 (entry->d_name));
        ::closedir (directory);
    }
    names.sort (false);
    return names;
}

/** Removes whatever is in `folder`: JUCE's own removal leaves a socket, and follows no link. */
inline void emptyFolder (const juce::File& folder)
{
    for (const auto& name : namesIn (folder))
        if (const auto entry = folder.getChildFile (name); ::unlink (entry.getFullPathName().toRawUTF8()) != 0)
        {
            emptyFolder (entry);
            entry.deleteFile();
        }
}

/** A folder of its own beneath the temporary folder, removed with everything in it. */
class ScopedFolder
{
public:
    explicit ScopedFolder (const char* name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false))
    {
        folder.createDirectory();
    }
    ~ScopedFolder()
    {
        emptyFolder (folder);
        folder.deleteFile();
    }
    ScopedFolder (const ScopedFolder&) = delete;
    ScopedFolder& operator= (const ScopedFolder&) = delete;

    const juce::File folder;
};

inline struct stat statOf (const juce::File& file, bool followLink = true)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    EXPECT_EQ (followLink ? ::stat (path, &info) : ::lstat (path, &info), 0) << path << ": " << std::strerror (errno);
    return info;
}

/** Whether `file` (a link followed) is a regular file: the only kind a test may read without
    waiting for ever. */
inline bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

inline void makeFifo (const juce::File& file)
{
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
}

/** What `read` returns, run on another thread: should it wait on the FIFO `fifo` for more than a
    minute, the test fails, and the FIFO's writing end is opened and closed, which ends any wait. */
template <typename Read>
auto withoutWaitingOn (const juce::File& fifo, Read&& read)
{
    auto reading = std::async (std::launch::async, std::forward<Read> (read));
    if (reading.wait_for (std::chrono::minutes (1)) != std::future_status::ready)
    {
        ADD_FAILURE() << "waited on the FIFO " << fifo.getFullPathName();
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
    }
    return reading.get();
}

/** A listening Unix socket bound at `file`, closed with the object (its name stays). */
class BoundSocket
{
public:
    explicit BoundSocket (const juce::File& file)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = file.getFullPathName().toStdString();
        EXPECT_LT (path.size(), sizeof (address.sun_path));
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0) << std::strerror (errno);
        ::listen (fd, 1);
    }
    ~BoundSocket() { ::close (fd); }
    BoundSocket (const BoundSocket&) = delete;
    BoundSocket& operator= (const BoundSocket&) = delete;

private:
    int fd = -1;
};

/** The names made in a folder while it lives, whatever became of the files since (renamed over
    another, or removed): the kernel's record of the folder, kept as the calls that make them return. */
class NamesMadeIn
{
public:
    explicit NamesMadeIn (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE (fd, 0) << std::strerror (errno);
        EXPECT_GE (::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE), 0) << std::strerror (errno);
    }
    ~NamesMadeIn() { ::close (fd); }
    NamesMadeIn (const NamesMadeIn&) = delete;
    NamesMadeIn& operator= (const NamesMadeIn&) = delete;

    /** The names made since the last call, as their bytes, in the order they were made. */
    std::vector<std::string> take()
    {
        std::vector<std::string> names;
        alignas (inotify_event) char events[16 * 1024];
        for (auto length = ::read (fd, events, sizeof (events)); length > 0; length = ::read (fd, events, sizeof (events)))
            for (auto* next = events; next < events + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (next);
                if (event->len > 0)
                    names.emplace_back (event->name);
                next += sizeof (inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd = -1;
};

inline void makeLink (const juce::File& link, const juce::String& target)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << std::strerror (errno);
}

/** While it lives, files this process writes stop at `bytes`, and a write past that fails with
    EFBIG instead of raising SIGXFSZ, as for a program started under `prlimit --fsize` that ignores
    the signal. Only the soft limit is lowered, so no privilege is needed to raise it again. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0) << std::strerror (errno);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = SIG_DFL;
};

} // namespace quorvane::testing
