#include "FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane
{

namespace
{
    // Linux's own limit on links followed in one path (MAXSYMLINKS).
    constexpr int mostLinksFollowed = 40;

    // A temporary file is named "<target's name>.saving-<16 lowercase hex digits>", the target's
    // name cut (at a character's start) where the whole would pass the system's limit on a name.
    constexpr const char* temporaryMark = ".saving-";
    constexpr std::size_t hexDigits = 16;
    constexpr std::size_t longestName = NAME_MAX;

    std::string temporaryStemOf (const std::string& name)
    {
        const auto room = longestName - std::strlen (temporaryMark) - hexDigits;
        auto kept = std::min (name.size(), room);
        // Never half a UTF-8 character: its continuation bytes are 10xxxxxx.
        while (kept < name.size() && kept > 0 && (static_cast<unsigned char> (name[kept]) & 0xC0) == 0x80)
            --kept;
        return name.substr (0, kept) + temporaryMark;
    }

    bool isTemporaryNameOf (const std::string& stem, const char* name)
    {
        const auto length = std::strlen (name);
        if (length != stem.size() + hexDigits || std::strncmp (name, stem.data(), stem.size()) != 0)
            return false;
        return std::all_of (name + stem.size(), name + length, [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }

    juce::Result failure (const std::string& what, const std::string& path, int error)
    {
        return juce::Result::fail (juce::String::fromUTF8 ((what + " " + path + ": " + std::strerror (error)).c_str()));
    }

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    /** The path that `path` names once every link is followed: the last one may not exist yet. */
    std::optional<std::string> linkTarget (std::string path, int& error)
    {
        for (int links = 0; links <= mostLinksFollowed; ++links)
        {
            struct stat info {};
            if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return path;

            std::string target (PATH_MAX, '\0');
            const auto length = ::readlink (path.c_str(), target.data(), target.size());
            if (length < 0 || static_cast<std::size_t> (length) >= target.size())
            {
                error = length < 0 ? errno : ENAMETOOLONG;
                return std::nullopt;
            }
            target.resize (static_cast<std::size_t> (length));
            path = target.front() == '/' ? target : folderOf (path) + "/" + target;
        }
        error = ELOOP;
        return std::nullopt;
    }

    /** A new, empty file beside `path`, open for writing, that no other writer can have opened. */
    int createBeside (const std::string& path, mode_t mode, std::string& created)
    {
        const auto folder = folderOf (path);
        const auto stem = temporaryStemOf (path.substr (path.rfind ('/') + 1));
        juce::Random random;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            created = folder + "/" + stem + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', hexDigits).toStdString();
            const int fd = ::open (created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    bool writeAll (int fd, const char* data, std::size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                if (written == 0)
                    errno = EIO;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t> (written);
        }
        return true;
    }

    /** The directory entry of the rename reaches the disk too; the rename has happened either way, so
        a failure here is not one of the replacement. */
    void flushFolder (const std::string& folder)
    {
        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    /** Writes the new file's bytes, flushes and closes it (`fd` is then -1), then renames it over
        `target`. */
    juce::Result fillAndRename (int& fd, const std::string& created, const std::string& target,
                                const std::optional<mode_t>& oldMode, const char* data, std::size_t size)
    {
        if (oldMode.has_value() && ::fchmod (fd, *oldMode) != 0)
            return failure ("could not give the permissions of", target, errno);
        if (! writeAll (fd, data, size))
            return failure ("could not write every byte beside", target, errno);
        if (::fsync (fd) != 0)
            return failure ("could not flush to the disk the file beside", target, errno);
        const int closed = ::close (fd);
        fd = -1;
        if (closed != 0)
            return failure ("could not close the file beside", target, errno);
        if (::rename (created.c_str(), target.c_str()) != 0)
            return failure ("could not rename the new file over", target, errno);
        return juce::Result::ok();
    }
}

juce::Result replaceFileContents (const juce::File& file, const void* data, std::size_t size)
{
    const auto path = file.getFullPathName().toStdString();
    int error = 0;
    const auto target = linkTarget (path, error);
    if (! target.has_value())
        return failure ("could not follow the link", path, error);

    std::optional<mode_t> oldMode;
    if (struct stat info {}; ::stat (target->c_str(), &info) == 0)
    {
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (juce::String::fromUTF8 ((*target + " is not a regular file").c_str()));
        oldMode = info.st_mode & 07777;
    }

    // Owner-only until the old file's permissions are given to it; the default ones (the umask's)
    // for a file that is new.
    std::string created;
    int fd = createBeside (*target, oldMode.has_value() ? 0600 : 0666, created);
    if (fd < 0)
        return failure ("could not create a file beside", *target, errno);

    auto result = fillAndRename (fd, created, *target, oldMode, static_cast<const char*> (data), size);
    if (result.failed())
    {
        if (fd >= 0)
            ::close (fd);
        ::unlink (created.c_str());
        return result;
    }
    flushFolder (folderOf (*target));
    return result;
}

int removeLeftoversBeside (const juce::File& file, std::chrono::seconds olderThan)
{
    int error = 0;
    const auto target = linkTarget (file.getFullPathName().toStdString(), error);
    if (! target.has_value())
        return 0;

    const auto folder = folderOf (*target);
    const auto stem = temporaryStemOf (target->substr (target->rfind ('/') + 1));
    const int folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    auto* entries = ::fdopendir (folderFd);
    if (entries == nullptr)
    {
        ::close (folderFd);
        return 0;
    }

    const auto now = ::time (nullptr);
    int removed = 0;
    while (const auto* entry = ::readdir (entries))
    {
        struct stat info {};
        if (isTemporaryNameOf (stem, entry->d_name) && ::fstatat (folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG (info.st_mode) && now - info.st_mtime > olderThan.count()
            && ::unlinkat (folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir (entries);
    return removed;
}

} // namespace quorvane
