/*
 * Replaces a file by way of a sibling temporary. safeWriteFile creates the parent folder, opens a
 * fresh temporary, fills it through writeAll, then flushes, closes and renames it, in that order.
 * Descriptor owns each open file number, so every return path closes it. Failures travel as errno
 * values until osErrorText turns them into the message of a Failure.
 */
#include "host/safe_write.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zuv::host {
namespace {

std::string randomSuffix() {
    // One engine per thread, so concurrent writers need no lock here.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 12; ++i)
        s.push_back(kAlphabet[engine() % 36]);
    return s;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Close errors matter for a write: some file systems report a failed flush only here.
    int close() {
        // The number is forgotten even when close fails, so the destructor does not close it a
        // second time, when another thread may already have been given it.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked: if 4096 of 10000 are taken, the next call starts
        // at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

std::string osErrorText(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string temporaryNamePrefix(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") name = "file";
    return "." + name + ".zuv-tmp-" + std::to_string(::getpid());
}

Outcome<void> safeWriteFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return Failure{osErrorText(error.value())};
    }
    // A bare name such as "a.txt" has an empty parent, and the folder must have a name that can be
    // opened for the final flush.
    const std::filesystem::path dir = parent.empty() ? std::filesystem::path(".") : parent;

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir / (temporaryNamePrefix(path) + "-" + randomSuffix());
        // O_EXCL with O_CREAT never follows a link planted at the temporary name.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name that is already taken earns another attempt, 16 at most; other errors would
        // just repeat.
        if (fd < 0 && errno != EEXIST) return Failure{osErrorText(errno)};
    }
    if (fd < 0) return Failure{osErrorText(EEXIST)};
    Descriptor file(fd);

    // Each step runs only if those before it succeeded. Flushing before the rename keeps the
    // target name from pointing at data that has not reached the disk.
    int error = writeAll(file.get(), bytes);
    if (!error && ::fsync(file.get()) != 0) error = errno;
    if (!error && file.close() != 0) error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return Failure{osErrorText(error)};
    }
    // Make the rename itself durable.
    if (Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.get() >= 0)
        ::fsync(folder.get());
    // The target is already replaced here, so a folder that cannot be opened or flushed is not
    // reported as a failure.
    return {};
}

} // namespace zuv::host
