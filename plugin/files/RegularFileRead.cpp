#include "RegularFileRead.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane
{

namespace
{
    RegularFileRead outcome (RegularFileRead::Outcome what, int error = 0)
    {
        RegularFileRead read;
        read.outcome = what;
        if (error != 0)
            read.problem = std::strerror (error);
        return read;
    }

    RegularFileRead outcomeOfType (const struct stat& info, std::size_t maxBytes)
    {
        if (! S_ISREG (info.st_mode))
            return outcome (RegularFileRead::Outcome::notRegular);
        if (info.st_size < 0 || static_cast<std::size_t> (info.st_size) > maxBytes)
            return outcome (RegularFileRead::Outcome::tooLarge);
        return outcome (RegularFileRead::Outcome::read);
    }

    RegularFileRead readOpened (int fd, std::size_t maxBytes)
    {
        struct stat info {};
        if (::fstat (fd, &info) != 0)
            return outcome (RegularFileRead::Outcome::unreadable, errno);
        auto read = outcomeOfType (info, maxBytes);
        if (read.outcome != RegularFileRead::Outcome::read)
            return read;

        read.bytes.resize (static_cast<std::size_t> (info.st_size) + 1);
        std::size_t got = 0;
        for (;;)
        {
            if (got == read.bytes.size())
            {
                if (got > maxBytes)
                    return outcome (RegularFileRead::Outcome::tooLarge);
                read.bytes.resize (std::min (got * 2, maxBytes + 1));
            }
            const auto n = ::read (fd, read.bytes.data() + got, read.bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return outcome (RegularFileRead::Outcome::unreadable, errno);
            if (n == 0)
                break;
            got += static_cast<std::size_t> (n);
        }
        if (got > maxBytes)
            return outcome (RegularFileRead::Outcome::tooLarge);
        read.bytes.resize (got);
        return read;
    }
}

RegularFileRead readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return outcome (errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Outcome::missing
                                                            : RegularFileRead::Outcome::unreadable,
                        errno);
    if (auto byType = outcomeOfType (info, maxBytes); byType.outcome != RegularFileRead::Outcome::read)
        return byType;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return outcome (errno == ENOENT ? RegularFileRead::Outcome::missing : RegularFileRead::Outcome::unreadable, errno);
    auto read = readOpened (fd, maxBytes);
    ::close (fd);
    return read;
}

} // namespace quorvane
