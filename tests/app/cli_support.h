/*
 * Replaces the process's stdout and stderr with string streams, so a test can compare them
 * directly. Paths from a TempDir are usable only while it lives, because its destructor deletes
 * the folder with everything in it.
 */
#pragma once
// Temporary folders and in-process runs of the command line, shared by the CLI tests.

#include "app/cli.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zuv::clitest {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        // The process id separates parallel test programs, and the counter separates several
        // folders within one.
        path_ = fs::temp_directory_path() /
                ("zuv-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return (path_ / name).string();
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
    static inline int counter_ = 0;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    auto status = app::runCommandLine(args, out, err);
    // An empty status, meaning that no command was run, becomes -1.
    return {status.value_or(-1), out.str(), err.str()};
}

} // namespace zuv::clitest
