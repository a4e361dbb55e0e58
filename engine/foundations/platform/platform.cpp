/// @file
/// POSIX implementation of the platform services.
#include "foundations/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

bool console_conversion_enabled() {
    return std::getenv("MMI_SIMU") == nullptr;
}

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

static bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            continue;
        std::size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                           : c >= 0xE0 && c <= 0xEF ? 2
                           : c >= 0xF0 && c <= 0xF4 ? 3
                                                    : 0;
        if (more == 0 || i + more >= text.size())
            return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

std::string system_name_text(std::string_view name) {
    return is_utf8(name) ? utf8_to_latin1(name) : std::string(name);
}

namespace {
int utf8_output_scopes = 0;
} // namespace

UTF8_OUTPUT_SCOPE::UTF8_OUTPUT_SCOPE() {
    ++utf8_output_scopes;
}

UTF8_OUTPUT_SCOPE::~UTF8_OUTPUT_SCOPE() {
    --utf8_output_scopes;
}

std::string name_text(std::string_view name) {
    return console_conversion_enabled() || utf8_output_scopes > 0 ? system_name_text(name)
                                                                  : std::string(name);
}

bool file_names_case_sensitive() {
    return true;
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

void discard_pages(void* start, std::size_t bytes) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
    if (start != nullptr && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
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
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool file_readable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

bool file_writable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

bool file_time(const std::string& path, std::time_t& modified) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    modified = st.st_mtime;
    return true;
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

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
    struct stat st {};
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

namespace {

/// The files being written beside the ones they will replace, and the working folders,
/// removed if the program is interrupted (Ctrl-C, a stop from the system, a closed pipe), so
/// that no half-written file and no working copy is left behind. The handler may run at any
/// moment: the slots are read with atomic states, and it only unlinks.
struct UNFINISHED_FILES {
    static constexpr int slots = 16;
    enum : int { FREE = 0, FILLING = 1, HELD = 2 };
    std::atomic<int> state[slots] = {};
    char path[slots][PATH_MAX] = {};
    std::atomic<int> folderState[slots] = {};
    char folder[slots][PATH_MAX] = {};
    /// The process that made each, so that a child forked meanwhile never removes them.
    std::atomic<pid_t> owner[slots] = {};
    std::atomic<pid_t> folderOwner[slots] = {};
};
UNFINISHED_FILES unfinished;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

/// Empties a working folder and removes it, with system calls only, so that a signal
/// handler may do it: the folder holds only files of this program, none of them a folder.
void remove_folder_now(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char entries[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                struct ENTRY {
                    std::uint64_t inode;
                    std::int64_t offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const ENTRY*>(entries + at);
                const char* name = entry->name;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    ::unlinkat(fd, name, 0);
                at += entry->length;
            }
        }
        ::close(fd);
    }
    ::rmdir(folder);
}

void remove_unfinished() {
    const pid_t self = ::getpid();
    for (int i = 0; i < UNFINISHED_FILES::slots; ++i)
        if (unfinished.state[i].load() == UNFINISHED_FILES::HELD &&
            unfinished.owner[i].load() == self)
            ::unlink(unfinished.path[i]);
    for (int i = 0; i < UNFINISHED_FILES::slots; ++i)
        if (unfinished.folderState[i].load() == UNFINISHED_FILES::HELD &&
            unfinished.folderOwner[i].load() == self)
            remove_folder_now(unfinished.folder[i]);
}

extern "C" void remove_unfinished_and_stop(int signal) {
    remove_unfinished();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

extern "C" void remove_unfinished_at_exit() {
    remove_unfinished();
}

/// Stops that end the program by default end it through the removal; a program that
/// handles one itself keeps its handler. A file grown past the size limit makes the write
/// fail instead of ending the program, so that the failure takes the ordinary way, with its
/// message and the previous file kept.
void watch_stops_once() {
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
        std::atexit(remove_unfinished_at_exit);
    });
}

} // namespace

void watch_stops() {
    watch_stops_once();
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

/// Takes a free slot of `states` for `path`; -1 when every slot is taken (the file is then
/// only left behind on an interruption).
int hold(std::atomic<int>* states, char (*paths)[PATH_MAX], std::atomic<pid_t>* owners,
         const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    watch_stops();
    for (int i = 0; i < UNFINISHED_FILES::slots; ++i) {
        int expected = UNFINISHED_FILES::FREE;
        if (states[i].compare_exchange_strong(expected, UNFINISHED_FILES::FILLING)) {
            std::memcpy(paths[i], path.c_str(), path.size() + 1);
            owners[i].store(::getpid());
            states[i].store(UNFINISHED_FILES::HELD);
            return i;
        }
    }
    return -1;
}

int hold_unfinished(const std::string& path) {
    return hold(unfinished.state, unfinished.path, unfinished.owner, path);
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

/// A name beside `name` for its new content, within the longest name the system takes
/// whatever the length of `name`: the name cut as needed, a dot and six random letters.
std::string temporary_name(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        const unsigned mixed = static_cast<unsigned>(::getpid()) * 2654435761u +
                               counter.fetch_add(1) * 40503u +
                               static_cast<unsigned>(std::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mixed >> (4 * i));
    }
    std::string made = name.substr(0, std::min<std::size_t>(name.size(), NAME_MAX - 7));
    made.push_back('.');
    for (unsigned char r : random)
        made.push_back(letters[r % (sizeof letters - 1)]);
    return made;
}

/// Whether an unnamed file can be given a name later through /proc.
bool names_unnamed_files() {
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc;
}

} // namespace

bool REPLACED_FILE::open(const std::string& target, bool binary) {
    abandon();
    replaceFailed_ = false;
    readOnly_ = false;
    watch_stops();
    const std::string replaced = link_target(target);
    if (replaced.empty())
        return false;
    const char* mode = binary ? "wb" : "w";
    // A pipe or a terminal reached through a link (/dev/stdout) is written as the system
    // reaches it: the text of such a link names nothing on disk.
    struct stat followed {};
    if (::stat(target.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
        !S_ISDIR(followed.st_mode))
        return openDirect(target, followed, mode);

    const std::size_t slash = replaced.rfind('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : replaced.substr(0, slash);
    name_ = slash == std::string::npos ? replaced : replaced.substr(slash + 1);
    if (name_.empty())
        return false;
    // Every later step is done in the folder inspected, whatever its name leads to meanwhile.
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0)
        return false;
    struct stat status {};
    const bool exists = ::fstatat(folderFd_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        // A folder, or a name that is no longer what the links led to.
        release();
        return false;
    }
    if (exists && ((status.st_mode & 0222) == 0 ||
                   ::faccessat(folderFd_, name_.c_str(), W_OK, AT_EACCESS) != 0)) {
        readOnly_ = true;
        release();
        return false;
    }

    int fd = -1;
    if (names_unnamed_files()) {
        fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        unnamed_ = fd >= 0;
    }
    // Without unnamed files: a name of its own, made here, so that no other run and no file
    // already there is written into.
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        written_ = temporary_name(name_);
        fd = ::openat(folderFd_, written_.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        written_.clear();
        release();
        return false;
    }
    if (!unnamed_)
        unfinishedSlot_ = hold_unfinished(join_path(folder_, written_));
    mode_t permissions;
    if (exists) {
        permissions = status.st_mode & 0777; // not the set-id bits, for a new content
        // The owner when the process may give it, else at least the group.
        if ((status.st_uid != ::geteuid() || status.st_gid != ::getegid()) &&
            ::fchown(fd, status.st_uid, status.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), status.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        permissions = 0666 & ~mask;
    }
    file_ = ::fchmod(fd, permissions) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (file_ == nullptr) {
        ::close(fd);
        release();
        return false;
    }
    return true;
}

bool REPLACED_FILE::openDirect(const std::string& target, const struct stat& inspected,
                               const char* mode) {
    // Never created, never emptied: were the name exchanged for a link to a file since it was
    // inspected, opening that file changes nothing, and it is refused below.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) ||
        opened.st_dev != inspected.st_dev || opened.st_ino != inspected.st_ino) {
        ::close(fd);
        return false;
    }
    file_ = ::fdopen(fd, mode);
    if (file_ == nullptr) {
        ::close(fd);
        return false;
    }
    direct_ = true;
    return true;
}

bool REPLACED_FILE::nameWritten() {
    if (!unnamed_)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file_));
    for (int tries = 0; tries < 100; ++tries) {
        written_ = temporary_name(name_);
        // Held before it exists, so that no moment leaves it behind on an interruption.
        unfinishedSlot_ = hold_unfinished(join_path(folder_, written_));
        if (::linkat(AT_FDCWD, self.c_str(), folderFd_, written_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unnamed_ = false;
            return true;
        }
        release_unfinished(unfinishedSlot_);
        unfinishedSlot_ = -1;
        if (errno != EEXIST)
            break;
    }
    written_.clear();
    return false;
}

bool REPLACED_FILE::finish() {
    if (finished_)
        return true;
    if (file_ == nullptr)
        return false;
    // A full disk may only show when the buffered tail is flushed.
    bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool named = written && (direct_ || nameWritten());
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    replaceFailed_ = written && !named;
    if (!written || !named) {
        release();
        return false;
    }
    finished_ = true;
    return true;
}

bool REPLACED_FILE::place() {
    if (!finished_)
        return false;
    if (!direct_) {
        replaceFailed_ = ::renameat(folderFd_, written_.c_str(), folderFd_, name_.c_str()) != 0;
        if (!replaceFailed_)
            written_.clear(); // it is the target now
    }
    const bool ok = !replaceFailed_;
    release();
    return ok;
}

bool REPLACED_FILE::commit() {
    return finish() && place();
}

void REPLACED_FILE::abandon() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    release();
}

int open_in_place(const std::string& path) {
    const std::string target = link_target(path);
    if (target.empty())
        return -1;
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
        !S_ISDIR(followed.st_mode)) {
        // A device or a pipe, also one reached through /proc: never a file swapped in.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) ||
                        opened.st_dev != followed.st_dev || opened.st_ino != followed.st_ino)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

int commit_together(const std::vector<REPLACED_FILE*>& files) {
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i]->finish()) {
            for (REPLACED_FILE* file : files)
                file->abandon();
            return static_cast<int>(i);
        }
    sigset_t stops, saved;
    ::sigemptyset(&stops);
    for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaddset(&stops, stop);
    ::pthread_sigmask(SIG_BLOCK, &stops, &saved);
    int failed = -1;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (failed >= 0)
            files[i]->abandon();
        else if (!files[i]->place())
            failed = static_cast<int>(i);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return failed;
}

void REPLACED_FILE::release() {
    if (!written_.empty() && folderFd_ >= 0)
        ::unlinkat(folderFd_, written_.c_str(), 0);
    written_.clear();
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
    release_unfinished(unfinishedSlot_);
    unfinishedSlot_ = -1;
    direct_ = false;
    unnamed_ = false;
    finished_ = false;
}

std::string WORKING_FOLDER::create(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    if (folder_.empty()) {
        // Only this user may enter it (mkdtemp makes it so, whatever the umask).
        std::string pattern = join_path(temp_dir(), "talven-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            return {};
        folder_ = pattern;
        slot_ = hold(unfinished.folderState, unfinished.folder, unfinished.folderOwner, folder_);
    }
    const std::string path = join_path(folder_, name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        if (files_.empty())
            clear();
        return {};
    }
    ::close(fd);
    files_.push_back(path);
    return path;
}

void WORKING_FOLDER::remove(const std::string& path) {
    for (auto it = files_.begin(); it != files_.end(); ++it)
        if (*it == path) {
            ::unlink(path.c_str());
            files_.erase(it);
            break;
        }
    if (files_.empty())
        clear();
}

void WORKING_FOLDER::clear() {
    if (folder_.empty())
        return;
    remove_folder_now(folder_.c_str());
    if (slot_ >= 0)
        unfinished.folderState[slot_].store(UNFINISHED_FILES::FREE);
    slot_ = -1;
    folder_.clear();
    files_.clear();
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
