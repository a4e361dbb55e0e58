/// @file
/// The few operating-system services the programs use: console text conversion, configuration
/// and temporary folders, file tests. Texts inside the system are ISO-8859-1; conversions to
/// and from UTF-8 happen only at these edges.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct stat;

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

/// A name the system gave (a file name or a path, from the command line or a typed line) as a
/// text inside, for a message: the console's conversion turns it back into the name's own
/// bytes. On a converting console a name in UTF-8 becomes ISO-8859-1 (a character that
/// ISO-8859-1 lacks is shown as '?'), and a name that is not UTF-8 is kept as it is; without
/// the conversion (MMI_SIMU) the name is kept as it is, unless a `UTF8_OUTPUT_SCOPE` lives.
std::string name_text(std::string_view name);

/// While one lives, the texts being made go out in UTF-8 whatever MMI_SIMU says (a JSON reply,
/// which is UTF-8 or nothing): `name_text` then gives every name as `system_name_text` does, so
/// that the later conversion turns it back into its characters once. Scopes may nest.
class UTF8_OUTPUT_SCOPE {
public:
    UTF8_OUTPUT_SCOPE();
    ~UTF8_OUTPUT_SCOPE();
    UTF8_OUTPUT_SCOPE(const UTF8_OUTPUT_SCOPE&) = delete;
    UTF8_OUTPUT_SCOPE& operator=(const UTF8_OUTPUT_SCOPE&) = delete;
};

/// A name the system gave as a text inside, for a file's content, which is converted when it is
/// written: a name in UTF-8 becomes ISO-8859-1 (a character that ISO-8859-1 lacks becomes '?'),
/// any other is kept as it is.
std::string system_name_text(std::string_view name);

/// True when two file names differing in case only name two files, as on this system.
bool file_names_case_sensitive();

/// The per-user configuration folder: XDG_CONFIG_HOME, else ~/.config.
std::string user_config_dir();

/// The system configuration folders, most important first: XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::string> system_config_dirs();

/// The temporary folder: TMPDIR, else /tmp.
std::string temp_dir();

/// Gives the whole pages within `bytes` from `start` back to the system, which the process
/// still owns: they read as zeros when next touched.
void discard_pages(void* start, std::size_t bytes);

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
/// keep and nothing to rename over. A file replaced keeps its permissions, and its owner and
/// group where the process may set them; a hard link to it keeps the previous content. A
/// file that may not be written (read-only) is not replaced. A program stopped by an
/// interruption (Ctrl-C, a stop from the system) or killed while it writes leaves no
/// half-written file beside the target: where the system allows it, the text is written to
/// a file without a name until it is put in place.
///
/// What was inspected is what is written: the folder is held open from the inspection on,
/// and a name that changed meanwhile (a pipe exchanged for a link to another file) is
/// refused rather than followed.
class REPLACED_FILE {
public:
    REPLACED_FILE() = default;
    REPLACED_FILE(const REPLACED_FILE&) = delete;
    REPLACED_FILE& operator=(const REPLACED_FILE&) = delete;
    /// Abandons a file not committed.
    ~REPLACED_FILE() { abandon(); }

    /// False when the file cannot be created (no folder, no right, a folder of that name, a
    /// read-only file, a name that changed while it was opened).
    bool open(const std::string& target, bool binary);
    std::FILE* stream() const { return file_; }
    /// Puts the written text in place; false when any of it could not be written or the
    /// previous file could not be replaced, which is then left as it was.
    bool commit();
    /// The first half of `commit`: completes the text beside the target without putting it
    /// in place; false, the file abandoned, when it could not be completed.
    bool finish();
    /// The second half, after `finish`: puts the text in place.
    bool place();
    /// After a failed commit: the text was written whole but could not be put in place.
    bool replaceFailed() const { return replaceFailed_; }
    /// After a failed open: the target exists and may not be written.
    bool readOnly() const { return readOnly_; }
    /// Forgets what was written; the previous file stays.
    void abandon();

private:
    bool openDirect(const std::string& target, const struct stat& inspected, const char* mode);
    /// Gives the written file a name of its own beside the target (an unnamed file gets it
    /// only now), so that it can be renamed over the target.
    bool nameWritten();
    void release();

    std::string folder_;  // where the target is, held open as folderFd_
    std::string name_;    // the target's name in it
    std::string written_; // the temporary name in the folder, once it has one
    std::FILE* file_ = nullptr;
    int folderFd_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;
    bool replaceFailed_ = false;
    bool readOnly_ = false;
    bool finished_ = false;
    int unfinishedSlot_ = -1; // removed on an interruption while it is held
};

/// What a program calls first: the stops of the system (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, a
/// closed pipe) end it through the removal of its unfinished files and working folders, and a
/// write past the file-size limit fails with its message instead of ending the program.
void watch_stops();

/// Opens for writing a file written in place (a trace, which grows while the run goes), made
/// when missing; never emptied here. Links are followed as `REPLACED_FILE` follows them (not a
/// link of another user in a sticky shared folder), and a name that changed since it was
/// inspected is refused. Gives the descriptor, or -1.
int open_in_place(const std::string& path);

/// Puts several files in place together, so that a run leaves all its outputs or none: each
/// is completed first, and only when all are is any put in place, with the stops of the
/// system held off until the last is. Gives -1, or the index of the file that failed (every
/// previous file is then kept when the failure came before the first was put in place).
int commit_together(const std::vector<REPLACED_FILE*>& files);

/// A folder of the run's own in the temporary folder for its working files (the compiled
/// copy of a model): made by the system under a name no one else can take, open to this user
/// only, and removed with what it holds when the object goes, when the program exits and
/// when a stop from the system ends it. Since no other user can enter it, nothing there can
/// be read, replaced or planted by anyone else, and two runs never share a file. The folder
/// is made on first need and removed as soon as its last file is, so that even a program
/// killed outright seldom leaves one.
class WORKING_FOLDER {
public:
    WORKING_FOLDER() = default;
    WORKING_FOLDER(const WORKING_FOLDER&) = delete;
    WORKING_FOLDER& operator=(const WORKING_FOLDER&) = delete;
    ~WORKING_FOLDER() { clear(); }

    /// Creates the new, empty file `name` (readable and writable by this user only, whatever
    /// the umask) and gives its path; "" when it cannot be made or `name` is taken.
    std::string create(const std::string& name);
    /// Removes a file made by `create`, and the folder once it holds nothing more.
    void remove(const std::string& path);
    /// Removes every file made and the folder.
    void clear();
    /// The folder while it exists, else "".
    const std::string& path() const { return folder_; }

private:
    std::string folder_;
    int slot_ = -1;
    std::vector<std::string> files_;
};

/// The running program's own path, or "" when the system does not tell it.
std::string executable_path();

} // namespace platform
