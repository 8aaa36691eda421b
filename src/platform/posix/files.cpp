/*
 * Creates, opens and tightens files and folders so that group and others hold no permission bits.
 * The mode given to open() applies only when the file is new, so restrictToOwner() is what narrows
 * one that already exists. Failure comes back as an empty optional or false, except from
 * syncFolder(), which reports nothing.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zelbo::platform {

std::optional<OwnerOnlyStream> openOwnerOnly(const std::string& path, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return std::nullopt;
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        // close() may overwrite errno, so the reason fdopen() failed is put back for the caller.
        errno = error;
        return std::nullopt;
    }
    struct stat info {};
    return OwnerOnlyStream{file, ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0};
}

bool createOwnerOnly(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool restrictToOwner(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    const mode_t kept = S_ISDIR(status.st_mode) ? 0700 : 0600;
    if ((status.st_mode & 0077) == 0)
        return true;
    // The mask only takes bits away: a file at 0644 becomes 0600, one at 0444 becomes 0400, a
    // folder at 0755 becomes 0700.
    return ::chmod(path.c_str(), status.st_mode & kept) == 0;
}

bool makeOwnerOnlyFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path, error))
        return false;
    return ::chmod(path.c_str(), 0700) == 0;
}

bool isOwnerOnly(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0077) == 0;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace zelbo::platform
