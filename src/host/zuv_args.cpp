/*
 * Picks the project files out of the command line and converts between UTF-8 text and paths. Each
 * argument becomes a path, passes the extension test, is made absolute and is then checked on
 * disk, so arguments with another extension never touch the file system.
 */
#include "host/zuv_args.h"

#include <algorithm>
#include <cstddef>
#include <system_error>

namespace zuv::host {
namespace {

bool hasZuvExtension(const std::filesystem::path& path) {
    // extension() of a dot-file such as ".zuv" is empty, as wanted: it has no extension.
    const std::string ext = utf8FromPath(path.filename().extension());
    constexpr std::string_view kWanted = ".zuv";
    // Comparing sizes first keeps std::equal, which is given no end for the second range, from
    // reading past kWanted.
    return ext.size() == kWanted.size() &&
           std::equal(ext.begin(), ext.end(), kWanted.begin(), [](char a, char b) {
               const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
               return lower == b;
           });
}

} // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::vector<std::string> collectZuvFileArguments(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& currentDir) {
    std::vector<std::string> files;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::filesystem::path given = pathFromUtf8(arguments[i]);
        if (!hasZuvExtension(given)) continue;
        // With currentDir "/work", "a.ZUV" becomes "/work/a.ZUV"; the spelling is kept.
        const std::filesystem::path absolute = given.is_absolute() ? given : currentDir / given;
        std::error_code error;
        // The error_code overload returns false on failure instead of throwing.
        if (!std::filesystem::is_regular_file(absolute, error)) continue;
        files.push_back(utf8FromPath(absolute));
    }
    return files;
}

} // namespace zuv::host
