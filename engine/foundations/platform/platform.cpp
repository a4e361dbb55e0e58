/// @file
/// POSIX implementation of the platform services.
#include "foundations/platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Wraps C library and POSIX calls for the environment, text encoding, paths and files. The folder
// functions read their variables through environment(), which gives an empty string for an unset
// one, so unset and empty both lead to the default folder. Console output is converted from
// ISO-8859-1 as it is written, and utf8_to_latin1 does the reverse for incoming text. File
// operations give failure back as a result and report no message themselves.
std::string environment(const char* name, bool* present) {
    const char* value = std::getenv(name);
    if (present != nullptr)
        *present = value != nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

bool console_conversion_enabled() { return std::getenv("MMI_SIMU") == nullptr; }

bool is_console_stream(std::FILE* stream) {
    return stream != nullptr && (stream == stdout || stream == stderr);
}

std::string latin1_to_utf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 8);
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // The top two bits go into the lead byte and the low six into the continuation byte:
            // 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void console_write(std::FILE* stream, std::string_view latin1) {
    // Both conditions are needed: a stream other than stdout or stderr receives the ISO-8859-1
    // bytes unchanged, whatever MMI_SIMU says.
    std::string text = console_conversion_enabled() && is_console_stream(stream)
                           ? latin1_to_utf8(latin1)
                           : std::string(latin1);
    std::fwrite(text.data(), 1, text.size(), stream);
}

std::string utf8_to_latin1(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(utf8[i]);
            continue;
        }
        auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        // Only the lead bytes 0xC2 and 0xC3 encode 0x80 to 0xFF, so 0xC3 0xA9 gives back 0xE9. At
        // the end of the text `next` is 0, which fails the continuation test.
        if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)));
            ++i;
            continue;
        }
        // Skip the continuation bytes of a sequence outside Latin-1, then mark its place.
        if (c >= 0xC0)
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        // A whole longer sequence gives one replacement, as 0xE2 0x82 0xAC does, while a stray
        // continuation byte gives one of its own.
        out.push_back(replacement);
    }
    return out;
}

static std::string home_dir() {
    bool present = false;
    std::string home = environment("HOME", &present);
    return present && !home.empty() ? home : std::string("/");
}

std::string user_config_dir() {
    std::string dir = environment("XDG_CONFIG_HOME");
    // Relative values are invalid for XDG variables and must be ignored.
    if (!dir.empty() && dir[0] == '/')
        return dir;
    return join_path(home_dir(), ".config");
}

std::vector<std::string> system_config_dirs() {
    std::vector<std::string> dirs;
    std::string list = environment("XDG_CONFIG_DIRS");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
            dirs.push_back(dir);
        // After the last item this is size + 1, which ends the loop; an empty list yields one
        // empty item, which is dropped.
        start = end + 1;
    }
    if (dirs.empty())
        dirs.emplace_back("/etc/xdg");
    return dirs;
}

std::string temp_dir() {
    std::string dir = environment("TMPDIR");
    return dir.empty() ? std::string("/tmp") : dir;
}

// Slashes are trimmed on both sides of the joint, so "a//" and "/b" give "a/b". A lone "/" is kept
// as the root, and an empty `dir` gives `name` without its leading slashes.
std::string join_path(std::string_view dir, std::string_view name) {
    std::string path(dir);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    if (path.empty())
        return std::string(name);
    if (path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

bool file_exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool file_readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool file_writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool file_time(const std::string& path, std::time_t& modified) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    modified = st.st_mtime;
    return true;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

static bool is_directory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directories(const std::string& path) {
    if (path.empty())
        return false;
    // Each prefix ending before a separator is a parent; the last step is the folder itself.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string prefix = path.substr(0, end);
        // EEXIST is accepted because another process may create the folder between the test and
        // mkdir. It also occurs when a plain file has that name, which is why the final
        // is_directory test decides the result.
        if (!is_directory(prefix) && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    return is_directory(path);
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string executable_path() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating NUL, so the string is built from the returned length.
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace platform
