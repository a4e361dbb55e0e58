/// @file
/// The few operating-system services the programs use: console text conversion, configuration
/// and temporary folders, file tests. Texts inside the system are ISO-8859-1; conversions to
/// and from UTF-8 happen only at these edges.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The value of an environment variable; `present` tells whether it is set at all.
std::string environment(const char* name, bool* present = nullptr);

/// True unless MMI_SIMU is set: console output is then converted from ISO-8859-1 to UTF-8.
bool console_conversion_enabled();

/// True when `stream` is the process's standard output or standard error.
bool is_console_stream(std::FILE* stream);

std::string latin1_to_utf8(std::string_view latin1);

/// A system text as a console shows it: in UTF-8, with the control characters other than tab
/// and line feed shown as '?', so that a name or a label read from a model cannot move the
/// cursor, rewrite a line or send the terminal a command.
std::string console_text(std::string_view latin1);

/// Writes a system text to a console stream, converted as `console_text` does unless
/// MMI_SIMU is set.
void console_write(std::FILE* stream, std::string_view latin1);

/// Two-byte UTF-8 sequences of the Latin-1 range become one byte; any other byte of a longer
/// or broken sequence is replaced by `replacement`, so that the result is always ISO-8859-1.
std::string utf8_to_latin1(std::string_view utf8, char replacement = '?');

/// The per-user configuration folder: XDG_CONFIG_HOME, else ~/.config.
std::string user_config_dir();

/// The system configuration folders, most important first: XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::string> system_config_dirs();

/// The temporary folder: TMPDIR, else /tmp.
std::string temp_dir();

/// Joins two path parts with exactly one separator.
std::string join_path(std::string_view dir, std::string_view name);

bool file_exists(const std::string& path);
bool file_readable(const std::string& path);
bool file_writable(const std::string& path);

/// Modification time; false when the file does not exist.
bool file_time(const std::string& path, std::time_t& modified);

bool remove_file(const std::string& path);

/// True when both paths name one file: an existing one, whatever links or folders lead to it,
/// or one file still to be made.
bool same_file(const std::string& a, const std::string& b);

/// Creates the folder and any missing parent; true when the folder exists afterwards.
bool make_directories(const std::string& path);

/// An output file written beside its target and put in its place once complete, so that a
/// failed write leaves the previous file as it was. A symbolic link stays a link: the file it
/// leads to is the one replaced. A device or a pipe is written as it is, having no content to
/// keep and nothing to rename over. A file replaced keeps its permissions. A program stopped
/// by an interruption (Ctrl-C, a stop from the system) while it writes leaves no
/// half-written file beside the target.
class REPLACED_FILE {
public:
    REPLACED_FILE() = default;
    REPLACED_FILE(const REPLACED_FILE&) = delete;
    REPLACED_FILE& operator=(const REPLACED_FILE&) = delete;
    /// Abandons a file not committed.
    ~REPLACED_FILE() { abandon(); }

    /// False when the file cannot be created (no folder, no right, a folder of that name).
    bool open(const std::string& target, bool binary);
    std::FILE* stream() const { return file_; }
    /// Puts the written text in place; false when any of it could not be written or the
    /// previous file could not be replaced, which is then left as it was.
    bool commit();
    /// After a failed commit: the text was written whole but could not be put in place.
    bool replaceFailed() const { return replaceFailed_; }
    /// Forgets what was written; the previous file stays.
    void abandon();

private:
    std::string written_; // where the text goes: beside the file replaced, or the device
    std::string replaced_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;
    bool replaceFailed_ = false;
    int unfinishedSlot_ = -1; // removed on an interruption while it is held
};

/// The running program's own path, or "" when the system does not tell it.
std::string executable_path();

} // namespace platform
