/// @file
/// POSIX implementation of the platform services.
#include "foundations/platform/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string console_text(std::string_view latin1) {
    std::string shown(latin1);
    for (char& ch : shown) {
        const auto c = static_cast<unsigned char>(ch);
        // C0 controls, DEL, and C1 controls, which UTF-8 terminals may obey too.
        if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0))
            ch = '?';
    }
    return latin1_to_utf8(shown);
}

void console_write(std::FILE* stream, std::string_view latin1) {
    std::string text = console_conversion_enabled() && is_console_stream(stream)
                           ? console_text(latin1)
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
        if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)));
            ++i;
            continue;
        }
        // Skip the continuation bytes of a sequence outside Latin-1, then mark its place.
        if (c >= 0xC0)
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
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

bool same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    struct stat first = {};
    struct stat second = {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists || secondExists)
        return firstExists && secondExists && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    // Two files to be made: the same when their folders are one and their names too.
    std::error_code firstError, secondError;
    const auto firstPath = std::filesystem::weakly_canonical(a, firstError);
    const auto secondPath = std::filesystem::weakly_canonical(b, secondError);
    return !firstError && !secondError && firstPath == secondPath;
}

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
        if (!is_directory(prefix) && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    return is_directory(path);
}

namespace {

/// The files being written beside the ones they will replace, removed if the program is
/// interrupted (Ctrl-C, a stop from the system, a closed pipe), so that no half-written file
/// is left behind. The handler may run at any moment: the slots are read with atomic states,
/// and it only unlinks.
struct UNFINISHED_FILES {
    static constexpr int slots = 16;
    enum : int { FREE = 0, FILLING = 1, HELD = 2 };
    std::atomic<int> state[slots] = {};
    char path[slots][PATH_MAX] = {};
};
UNFINISHED_FILES unfinished;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void remove_unfinished_and_stop(int signal) {
    for (int i = 0; i < UNFINISHED_FILES::slots; ++i)
        if (unfinished.state[i].load() == UNFINISHED_FILES::HELD)
            ::unlink(unfinished.path[i]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

/// Stops that end the program by default end it through the removal; a program that
/// handles one itself keeps its handler.
void watch_stops() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
            struct sigaction current {};
            if (::sigaction(stop, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
                struct sigaction removal {};
                removal.sa_handler = remove_unfinished_and_stop;
                ::sigemptyset(&removal.sa_mask);
                ::sigaction(stop, &removal, nullptr);
            }
        }
    });
}

/// The slot holding `path`, or -1 when every slot is taken (the file is then only left
/// behind on an interruption).
int hold_unfinished(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    watch_stops();
    for (int i = 0; i < UNFINISHED_FILES::slots; ++i) {
        int expected = UNFINISHED_FILES::FREE;
        if (unfinished.state[i].compare_exchange_strong(expected, UNFINISHED_FILES::FILLING)) {
            std::memcpy(unfinished.path[i], path.c_str(), path.size() + 1);
            unfinished.state[i].store(UNFINISHED_FILES::HELD);
            return i;
        }
    }
    return -1;
}

void release_unfinished(int slot) {
    if (slot >= 0)
        unfinished.state[slot].store(UNFINISHED_FILES::FREE);
}

/// Whether the system would follow the link for this process: in a sticky folder that anyone
/// may write into (a temporary folder), only a link of the process's own user or of the
/// folder's owner, so that a link left there by another user cannot send a write elsewhere.
bool may_follow(const std::string& link, const struct stat& status) {
    const std::size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : link.substr(0, slash);
    struct stat owner {};
    if (::stat(folder.c_str(), &owner) != 0)
        return false;
    const bool shared = (owner.st_mode & S_ISVTX) != 0 && (owner.st_mode & S_IWOTH) != 0;
    return !shared || status.st_uid == ::geteuid() || status.st_uid == owner.st_uid;
}

/// The file a path leads to through its symbolic links, or "" when they loop or one may not
/// be followed; a link leading nowhere gives the path of the file it would make.
std::string link_target(std::string path) {
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (!may_follow(path, status))
            return {};
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path; // changed meanwhile: the open below says what it is now
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (target.front() == '/' || slash == std::string::npos)
            path = target;
        else
            path = path.substr(0, slash + 1) + target;
    }
    return {};
}

} // namespace

bool REPLACED_FILE::open(const std::string& target, bool binary) {
    abandon();
    replaceFailed_ = false;
    replaced_ = link_target(target);
    if (replaced_.empty())
        return false;
    struct stat status {};
    const bool exists = ::stat(replaced_.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return false;
    const char* mode = binary ? "wb" : "w";
    direct_ = exists && !S_ISREG(status.st_mode);
    if (direct_) {
        written_ = target;
        file_ = std::fopen(written_.c_str(), mode);
        return file_ != nullptr;
    }
    // A name of its own, made by the system, so that no other run and no file already there
    // is written into.
    written_ = replaced_ + ".XXXXXX";
    const int fd = ::mkstemp(written_.data());
    if (fd < 0)
        return false;
    mode_t permissions;
    if (exists) {
        permissions = status.st_mode & 0777; // not the set-id bits, for a new content
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        permissions = 0666 & ~mask;
    }
    file_ = ::fchmod(fd, permissions) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(written_.c_str());
        return false;
    }
    unfinishedSlot_ = hold_unfinished(written_);
    return true;
}

bool REPLACED_FILE::commit() {
    if (file_ == nullptr)
        return false;
    // A full disk may only show when the buffered tail is flushed.
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (direct_)
        return flushed && closed;
    replaceFailed_ = flushed && closed && std::rename(written_.c_str(), replaced_.c_str()) != 0;
    if (!flushed || !closed || replaceFailed_)
        ::unlink(written_.c_str());
    release_unfinished(unfinishedSlot_);
    unfinishedSlot_ = -1;
    return flushed && closed && !replaceFailed_;
}

void REPLACED_FILE::abandon() {
    if (file_ == nullptr)
        return;
    std::fclose(file_);
    file_ = nullptr;
    if (!direct_)
        ::unlink(written_.c_str());
    release_unfinished(unfinishedSlot_);
    unfinishedSlot_ = -1;
}

std::string executable_path() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace platform
