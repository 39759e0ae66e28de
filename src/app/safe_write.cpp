/*
 * Replaces a file by writing the bytes to a temporary file in the same directory, syncing it and
 * renaming it over the target, so the path does not show half-written content. The result is empty
 * on success and otherwise the system's error text; a failed write, sync or rename removes the
 * temporary.
 */
#include "safe_write.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace zuv::app {

namespace {

std::string osError(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 12; ++i)
        s.push_back(alphabet[engine() % 36]);
    return s;
}

} // namespace

std::string safeWriteFile(const std::string& path, std::string_view bytes) {
    std::string dir = ".";
    if (auto slash = path.find_last_of('/'); slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    // For "out/a.png" dir is "out" and name is "a.png"; with no slash, npos + 1 is 0 and the whole
    // path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);

    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir + "/." + name + "." + randomSuffix() + ".tmp";
        // O_EXCL with O_CREAT never follows a link planted at the temporary name.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST) return osError(errno);
    }
    if (fd < 0) return osError(EEXIST);

    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close and unlink may overwrite errno.
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return osError(err);
        }
        // write may take only part of the bytes, so the loop goes on from done.
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return osError(err);
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return osError(err);
    }
    // Make the rename itself durable.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace zuv::app
