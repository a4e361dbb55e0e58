/// @file
/// Platform services: folders from the environment, text conversion, file tests, version.
#include "file_size_limit.h"
#include "foundations/platform/machine_stack.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/version.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// Sets or unsets an environment variable for the scope of a test.
class ENV_OVERRIDE {
public:
    // A null value unsets the variable. Two overrides of one variable may share a scope: they are
    // destroyed in reverse order, so the older one puts back the value from before both.
    ENV_OVERRIDE(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The text is copied before the variable changes, because the pointer from getenv may not
        // survive a setenv or unsetenv of the same name.
        if (had_)
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ENV_OVERRIDE() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Tells a variable that was unset from one set to the empty text, which old_ alone cannot do.
    // The difference matters for MMI_SIMU, where an empty value counts as set.
    bool had_;
    std::string old_;
};

TEST(Platform, ConfigurationFolders) {
    {
        ENV_OVERRIDE home("HOME", "/home/ingenieur");
        ENV_OVERRIDE xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(platform::user_config_dir(), "/home/ingenieur/.config");
    }
    {
        // The variable's value comes back as given, with its final slash, and join_path must then
        // not add a second one.
        ENV_OVERRIDE xdg("XDG_CONFIG_HOME", "/srv/conf/");
        EXPECT_EQ(platform::user_config_dir(), "/srv/conf/");
        EXPECT_EQ(platform::join_path(platform::user_config_dir(), "OVK PRX TOOLS"),
                  "/srv/conf/OVK PRX TOOLS");
    }
    {
        ENV_OVERRIDE home("HOME", "/h");
        // A relative folder is passed over as if the variable were unset, so the answer comes from
        // HOME again.
        ENV_OVERRIDE xdg("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(platform::user_config_dir(), "/h/.config");
    }
    {
        ENV_OVERRIDE dirs("XDG_CONFIG_DIRS", nullptr);
        EXPECT_EQ(platform::system_config_dirs(), std::vector<std::string>{"/etc/xdg"});
    }
    {
        // The list is cut at the colons and keeps its order. The empty item between the two colons
        // and the relative "rel" are both dropped, which leaves /opt/a and /opt/b.
        ENV_OVERRIDE dirs("XDG_CONFIG_DIRS", "/opt/a::rel:/opt/b");
        EXPECT_EQ(platform::system_config_dirs(), (std::vector<std::string>{"/opt/a", "/opt/b"}));
    }
}

TEST(Platform, TemporaryFolder) {
    {
        ENV_OVERRIDE tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ(platform::temp_dir(), "/var/tmp/x");
    }
    ENV_OVERRIDE tmp("TMPDIR", nullptr);
    EXPECT_EQ(platform::temp_dir(), "/tmp");
}

TEST(Platform, Latin1AndUtf8) {
    // A byte from 80 up becomes two: C0 plus its top two bits, then 80 plus its low six. E9 gives
    // C3 and A9, FF gives C3 and BF.
    EXPECT_EQ(platform::latin1_to_utf8("caf\xE9 \xFF"), "caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(platform::utf8_to_latin1("caf\xC3\xA9 \xC3\xBF"), "caf\xE9 \xFF");
    // outside Latin-1 (euro sign), truncated and stray continuation bytes
    EXPECT_EQ(platform::utf8_to_latin1("\xE2\x82\xAC!\xC3"), "?!?");
    // A continuation byte with no lead byte costs one mark, and reading goes on at the very next
    // byte, so the x is kept.
    EXPECT_EQ(platform::utf8_to_latin1("\x80x"), "?x");
    std::string all;
    // Bytes 1 to 255: each character of ISO-8859-1 except NUL has to survive the trip to UTF-8 and
    // back.
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(platform::utf8_to_latin1(platform::latin1_to_utf8(all)), all);
}

// Each control byte becomes one question mark and the printable rest of its sequence stays, now
// plain text. The first literal is split after \x07 because a b right behind it would be read as
// another digit of the escape.
TEST(Platform, AConsoleShowsNoControlCharacterButTabAndLineFeed) {
    // A title change (OSC), a colour (CSI), a carriage return that rewrites the line, DEL, and
    // the one-byte CSI of the C1 range.
    EXPECT_EQ(platform::console_text("a\x1b]0;title\x07"
                                     "b \x1b[31mred\rback\x7f\x9b."),
              "a?]0;title?b ?[31mred?back?"
              "?.");
    // Printable bytes above 7F are not filtered: E9 and A0 come out as their two UTF-8 bytes,
    // whereas 9B, in the C1 range, was marked above.
    EXPECT_EQ(platform::console_text("tab\tline\ncaf\xE9 \xA0"), "tab\tline\ncaf\xC3\xA9 \xC2\xA0");
}

TEST(Platform, MmiSimuTurnsConversionOff) {
    {
        // Being set is what counts, not the content: the empty value already turns conversion off.
        ENV_OVERRIDE simu("MMI_SIMU", "");
        EXPECT_FALSE(platform::console_conversion_enabled());
    }
    ENV_OVERRIDE simu("MMI_SIMU", nullptr);
    EXPECT_TRUE(platform::console_conversion_enabled());
}

// A name the system gave comes out of the console's conversion as the bytes it was given.
TEST(Platform, ANameTextGivesTheNameBackThroughTheConsole) {
    // Unset here whatever the environment of the run holds. With conversion on, name_text turns
    // the UTF-8 name into ISO-8859-1 and console_text turns it back.
    ENV_OVERRIDE converting("MMI_SIMU", nullptr);
    for (const std::string name : {"mon mod\xC3\xA8le \xC3\xA9.tv", "plain.tv", "tab\there"})
        EXPECT_EQ(platform::console_text(platform::name_text(name)), name);
    // Not UTF-8: taken as ISO-8859-1, which is how the console then shows it.
    EXPECT_EQ(platform::name_text("mod\xE8le"), "mod\xE8le");
    // A character ISO-8859-1 lacks cannot come back; it is marked.
    EXPECT_EQ(platform::name_text("\xE2\x82\xAC.tv"), "?.tv");
    // From here conversion is off, and name_text must hand the bytes over as they are, UTF-8 or
    // not.
    ENV_OVERRIDE simu("MMI_SIMU", "1");
    for (const std::string name : {"mon mod\xC3\xA8le \xC3\xA9.tv", "mod\xE8le"})
        EXPECT_EQ(platform::name_text(name), name);
}

// What goes out in UTF-8 whatever MMI_SIMU says converts a name once, as a converting console
// does, and only while the scope lives.
TEST(Platform, AUtf8OutputTakesNamesAsTextsInsideWithMmiSimu) {
    ENV_OVERRIDE simu("MMI_SIMU", "1");
    const std::string name = "mod\xC3\xA8le.tv";
    {
        platform::UTF8_OUTPUT_SCOPE outer;
        {
            platform::UTF8_OUTPUT_SCOPE inner;
            EXPECT_EQ(platform::name_text(name), "mod\xE8le.tv");
        }
        // The inner scope has ended but the outer one still lives, so names are still converted. A
        // plain on/off flag cleared by the inner scope would fail here.
        EXPECT_EQ(platform::latin1_to_utf8(platform::name_text(name)), name);
        // These bytes are not UTF-8 and are taken as ISO-8859-1 already, so a name that was
        // converted before is not converted a second time.
        EXPECT_EQ(platform::name_text("mod\xE8le.tv"), "mod\xE8le.tv");
    }
    // With both scopes gone MMI_SIMU decides again, and the name keeps its UTF-8 bytes.
    EXPECT_EQ(platform::name_text(name), name);
}

TEST(Platform, FileNamesAreCaseSensitiveHere) {
    EXPECT_TRUE(platform::file_names_case_sensitive());
}

TEST(Platform, FileTests) {
    std::string path = platform::join_path(platform::temp_dir(), "talven_platform_test.txt");
    // The name is fixed, so a run that stopped half-way may have left the file, and the first
    // checks need it absent.
    platform::remove_file(path);
    std::time_t t = 0;
    EXPECT_FALSE(platform::file_exists(path));
    EXPECT_FALSE(platform::file_time(path, t));
    // The stream is a temporary: it is closed at the end of the statement, so the text is in the
    // file before the checks below.
    std::ofstream(path) << "x";
    EXPECT_TRUE(platform::file_exists(path));
    EXPECT_TRUE(platform::file_readable(path));
    EXPECT_TRUE(platform::file_time(path, t));
    EXPECT_GT(t, 0);
    EXPECT_TRUE(platform::remove_file(path));
    EXPECT_FALSE(platform::remove_file(path));
}

TEST(Platform, Folders) {
    std::string root = platform::join_path(platform::temp_dir(), "talven_platform_dirs");
    std::string deep = platform::join_path(root, "a b/c");
    std::string file = platform::join_path(root, "f");
    // Clears what an earlier run may have left, deepest folder first, since rmdir removes only
    // empty folders. Failures are ignored because normally nothing is there.
    std::remove(file.c_str());
    ::rmdir(deep.c_str());
    ::rmdir(platform::join_path(root, "a b").c_str());

    EXPECT_TRUE(platform::make_directories(deep));
    // Folders that exist already count as success, and a final slash changes nothing.
    EXPECT_TRUE(platform::make_directories(deep + "/"));
    std::ofstream(file) << "in the way";
    // A file in the way is not a folder.
    EXPECT_FALSE(platform::make_directories(platform::join_path(file, "x")));
    EXPECT_FALSE(platform::make_directories(""));

    std::remove(file.c_str());
    ::rmdir(deep.c_str());
    ::rmdir(platform::join_path(root, "a b").c_str());
    ::rmdir(root.c_str());
}

/// A folder of its own under the temporary folder, removed with all it holds.
class REPLACED_FILE_TEST : public ::testing::Test {
protected:
    // The process number in the name keeps test programs running side by side apart, and
    // remove_all clears what an earlier process with the same number left. The folder sub/ is made
    // for each test, which is why "sub" appears in the expected lists of names.
    void SetUp() override {
        folder = std::filesystem::path(platform::temp_dir()) /
                 ("talven_replaced_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The parts are joined without being tidied, so at("sub/../f") still holds its dots when it
    // reaches the code under test.
    std::string at(const char* name) const { return (folder / name).string(); }

    // The commit is reached only when the open succeeded and the stream took the whole text.
    // Otherwise the object is destroyed uncommitted, which must leave the target as it was.
    static bool write(const std::string& target, std::string_view text) {
        platform::REPLACED_FILE file;
        return file.open(target, true) &&
               std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size() &&
               file.commit();
    }
    // A file that is missing or cannot be opened reads as the empty text, so comparing with the
    // expected content also shows that the file is there.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes straight to the path without REPLACED_FILE, so the starting state of a test does not
    // depend on the class it tests.
    static void put(const std::string& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    /// The names in the folder and in sub/, so that a file left behind shows.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& place : {folder, folder / "sub"})
            for (const auto& entry : std::filesystem::directory_iterator(place))
                all.push_back(entry.path().lexically_relative(folder).string());
        // A folder is listed in no set order, so the names are sorted before they are compared
        // with the expected lists, which are written in sorted order.
        std::sort(all.begin(), all.end());
        return all;
    }
    // Follows links and gives 0 when the path leads nowhere. The mask drops the file type but
    // keeps the set-id and sticky bits beside the nine access bits.
    static mode_t permissions(const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 07777;
    }

    std::filesystem::path folder;
};

TEST_F(REPLACED_FILE_TEST, ANewTextReplacesTheFileWhichKeepsItsPermissions) {
    ASSERT_TRUE(write(at("f"), "first"));
    EXPECT_EQ(read(at("f")), "first");
    // The umask can only be read by setting it, so it is put back at once. A new file must get the
    // usual mode: with a umask of 022, 0666 becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(permissions(at("f")), 0666 & ~mask);

    ::chmod(at("f").c_str(), 0640);
    ASSERT_TRUE(write(at("f"), "second"));
    EXPECT_EQ(read(at("f")), "second");
    EXPECT_EQ(permissions(at("f")), 0640u);
    // The name lists the same files as before the write: no helper file stayed beside the target.
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));

    // A new content is not given the set-id bits of the file it replaces.
    ::chmod(at("f").c_str(), 06750);
    ASSERT_TRUE(write(at("f"), "third"));
    // Of 06750 only the set-user and set-group bits are lost; the access bits 0750 are carried
    // over.
    EXPECT_EQ(permissions(at("f")), 0750u);
}

TEST_F(REPLACED_FILE_TEST, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
    struct CASE {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds
        const char* target;                                     // the file replaced
    };
    const std::string absolute = at("sub/t");
    const CASE cases[] = {
        {"absolute", {{"l", absolute}}, "sub/t"},
        {"relative", {{"l", "sub/t"}}, "sub/t"},
        {"relative from a sub-folder", {{"sub/l", "../t"}}, "t"},
        {"a chain of two", {{"l", "sub/m"}, {"sub/m", "t"}}, "sub/t"},
        {"to no file yet", {{"l", "sub/new"}}, "sub/new"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework prepares the folder once per test, so it is emptied and made again by hand
        // for each case; links of one case would otherwise disturb the next.
        TearDown();
        SetUp();
        // Both t and sub/t exist, so a link read from the wrong folder would still find a file,
        // but the wrong one. In the chain, l leads to sub/m, whose "t" counts from sub/: sub/t
        // must change.
        put(at("t"), "old");
        put(at("sub/t"), "old");
        for (const auto& [link, holds] : c.links)
            ASSERT_EQ(::symlink(holds.c_str(), at(link.c_str()).c_str()), 0);
        const std::vector<std::string> before = names();

        // The write goes through the first link listed, which is the start of the chain.
        ASSERT_TRUE(write(at(c.links.front().first.c_str()), "new"));
        EXPECT_EQ(read(at(c.target)), "new");
        for (const auto& [link, holds] : c.links)
            EXPECT_EQ(std::filesystem::read_symlink(at(link.c_str())).string(), holds);
        std::vector<std::string> expected = before;
        // True only for the link to sub/new, whose target did not exist. That is the one name
        // allowed to appear; in the other cases the list must not change.
        if (std::find(expected.begin(), expected.end(), c.target) == expected.end()) {
            expected.push_back(c.target);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(names(), expected);
    }
}

TEST_F(REPLACED_FILE_TEST, APipeOrADeviceIsWrittenAsItIs) {
    const std::string pipe = at("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Held open for reading and writing here, the pipe opens for writing at once.
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // The descriptor does not block, so if the text never came the read below would fail at once
    // and not hang the test.
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write(pipe, "through"));
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    struct stat status {};
    // lstat looks at the name itself: had a regular file been moved over the pipe, it would show
    // here.
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(names(), (std::vector<std::string>{"pipe", "sub"}));

    // A device that refuses the text fails the commit, and stays the device it was.
    if (::stat("/dev/full", &status) != 0 || !S_ISCHR(status.st_mode))
        GTEST_SKIP() << "no /dev/full to fill";
    platform::REPLACED_FILE full;
    ASSERT_TRUE(full.open("/dev/full", true));
    // The stream is buffered and fwrite may report nothing, so its result is not tested: the
    // refusal must be known by the commit at the latest.
    const std::string block(1 << 16, 'x');
    std::fwrite(block.data(), 1, block.size(), full.stream());
    EXPECT_FALSE(full.commit());
    // replaceFailed stays false: the commit failed because the text was refused, which is told
    // apart from a failure to put a file in place.
    EXPECT_FALSE(full.replaceFailed());
    ASSERT_EQ(::lstat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(REPLACED_FILE_TEST, AFailedOrAbandonedWriteLeavesThePreviousFile) {
    put(at("f"), "previous");
    {
        // A full disk, even for root.
        FILE_SIZE_LIMIT limit(16);
        // 64 KiB against a limit of 16. The limit ends with the block, before the previous content
        // is read back.
        EXPECT_FALSE(write(at("f"), std::string(1 << 16, 'x')));
    }
    EXPECT_EQ(read(at("f")), "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));

    {
        platform::REPLACED_FILE file;
        ASSERT_TRUE(file.open(at("f"), false));
        std::fputs("half", file.stream());
    } // destroyed without a commit
    EXPECT_EQ(read(at("f")), "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));

    platform::REPLACED_FILE file;
    ASSERT_TRUE(file.open(at("f"), false));
    std::fputs("half", file.stream());
    file.abandon();
    // Abandoning is final: a later commit must fail and not bring the half-written text into
    // place.
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(read(at("f")), "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));
}

TEST_F(REPLACED_FILE_TEST, ALinkLeftByAnotherUserInASharedFolderIsNotFollowed) {
    // A temporary folder: anyone may write into it, each removing only their own files.
    const std::string shared = at("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask, so the open access and the sticky bit are set by a
    // chmod of their own.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    put(at("victim"), "kept");
    const std::string link = shared + "/model.rir";
    ASSERT_EQ(::symlink(at("victim").c_str(), link.c_str()), 0);
    // Any user but the one running the tests will do: 65534 for root, root for the others. Only
    // root may give a link away, so for the others the lchown fails and the test is skipped.
    const uid_t other = ::geteuid() == 0 ? 65534 : 0;
    if (::lchown(link.c_str(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "a link of another user can be made by root only";

    platform::REPLACED_FILE file;
    // The refusal comes from the open itself, so there is no stream through which the other file
    // could be reached.
    EXPECT_FALSE(file.open(link, true));
    EXPECT_EQ(read(at("victim")), "kept");
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), at("victim"));

    // The same link is followed once it is the user's own, as the system would.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    EXPECT_TRUE(write(link, "new"));
    EXPECT_EQ(read(at("victim")), "new");
}

TEST_F(REPLACED_FILE_TEST, AnInterruptedWriteLeavesNothingBehind) {
    put(at("f"), "previous");
    for (int stop : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(stop);
        // The stop must end a process, so it is raised in a child, while the parent looks at the
        // folder afterwards.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::REPLACED_FILE file;
            if (file.open(at("f"), true))
                std::fputs("half", file.stream());
            ::raise(stop);
            ::_exit(0); // not reached: the stop ends the program
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child has to end by the signal itself and not by an exit status, so that whoever
        // waits for it still sees that it was stopped.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        EXPECT_EQ(read(at("f")), "previous");
        EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));
    }
}

TEST_F(REPLACED_FILE_TEST, SameFileWhateverThePathThatLeadsToIt) {
    put(at("f"), "x");
    put(at("g"), "x");
    ASSERT_EQ(::symlink("f", at("l").c_str()), 0);
    // The answer goes by place, not content: f and g hold the same text and differ. Files not made
    // yet are compared by where they would be, even through no_folder, which does not exist. Two
    // empty paths name no file and are not the same.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {at("f"), at("f"), true},
        {at("l"), at("f"), true},
        {at("sub/../f"), at("f"), true},
        {at("f"), at("g"), false},
        {at("f"), at("new"), false},
        {at("sub/new"), at("sub/../sub/new"), true},
        {at("no_folder/../new"), at("new"), true},
        {at("new"), at("other"), false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " ~ " + c.b);
        EXPECT_EQ(platform::same_file(c.a, c.b), c.same);
        // The order of the arguments must not matter, also when only one of the two files exists.
        EXPECT_EQ(platform::same_file(c.b, c.a), c.same);
    }
}

TEST_F(REPLACED_FILE_TEST, WhatCannotBeMadeIsRefused) {
    // The links a and b lead to each other, so following them finds no end; the open must give up
    // and not loop.
    ASSERT_EQ(::symlink("b", at("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", at("b").c_str()), 0);
    ASSERT_EQ(::symlink("sub", at("to_folder").c_str()), 0);
    const std::vector<std::string> before = names();
    for (const char* name : {"sub", "to_folder", "no_folder/f", "a"}) {
        SCOPED_TRACE(name);
        platform::REPLACED_FILE file;
        EXPECT_FALSE(file.open(at(name), true));
        // After a refused open there is no stream, and a commit must fail without touching
        // anything.
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(names(), before);
}

TEST(Version, FromTheBuild) {
    EXPECT_TRUE(std::regex_match(program_version(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
    std::string version, notice;
    // A null path asks about the running program itself, so the version must be the one
    // program_version gives.
    EXPECT_TRUE(file_version_info(nullptr, version, notice));
    EXPECT_EQ(version, program_version());
    EXPECT_FALSE(notice.empty());
    EXPECT_TRUE(file_version_info(platform::executable_path().c_str(), version, notice));
    EXPECT_FALSE(file_version_info("/bin/sh", version, notice));
    // Both texts still held the program's own values from the calls before, so the failed call has
    // to overwrite them.
    EXPECT_EQ(version, "unknown");
    EXPECT_EQ(notice, "unknown");
}

} // namespace

namespace {

TEST(MachineStack, WorkRunsOnAStackOfTheSizeAsked) {
    // 64 MiB, more than the usual 8 MiB of a main thread's stack, so the lower bound below cannot
    // be met by simply running the work on the caller's stack there.
    constexpr std::size_t size = std::size_t{64} << 20;
    std::size_t left = 0;
    // The work has finished when the call returns, so `left` can be read directly afterwards.
    ASSERT_TRUE(platform::run_with_stack(size, [&] { left = platform::stack_left(); }));
    // Most of the stack is left at the work's first frame, and no more than was asked.
    EXPECT_GT(left, size - (std::size_t{1} << 20));
    EXPECT_LE(left, size);
    // The caller's own stack is known too.
    EXPECT_GT(platform::stack_left(), 0u);
}

// The deep constructions run on a stack of their own; memory running out there must still end
// the run with its message, as it does on the caller's thread.
TEST(MachineStack, MemoryRunningOutOnTheWorkStackReachesTheCaller) {
    // The reporter and the language belong to the whole process. English is set because the
    // expected message is compared letter by letter, and both are put back at the end for the
    // tests that follow.
    set_process_language(LANG_ENGLISH);
    ERROR_REPORTER& reporter = process_reporter();
    reporter.install_accumulator();
    bool after = false;
    // The exception has to cross from the work's stack to the caller's, skip the assignment to
    // `after` and reach run_within_memory, which reports it and returns false.
    const bool finished = run_within_memory([&] {
        (void)platform::run_with_stack(std::size_t{1} << 20, [] { throw std::bad_alloc(); });
        after = true;
    });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(after);
    EXPECT_EQ(std::string(reporter.accumulated_text()),
              "Error   : Not enough memory: the run stops.\n");
    reporter.remove_accumulator();
    set_process_language(LANG_NONE);
}

} // namespace

namespace {

/// Runs `work` in a child process under another user (root only) and gives its exit
/// status, or -1 when it did not end by itself.
int run_as(uid_t user, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change its
        // group. Real, effective and saved ids are all set, so the child cannot take root back.
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(REPLACED_FILE_TEST, ANameSwappedBetweenTheCheckAndTheOpenSendsNoWriteElsewhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "two other users are simulated by root only";
    const uid_t victim = 65533, attacker = 65534;
    // A temporary folder, where the attacker leaves a pipe under the name the victim writes
    // and a link to the victim's file beside it, and exchanges the two names without end.
    const std::string shared = at("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string kept = at("sub/kept");
    put(kept, "kept");
    // The folder and the file belong to the user who will write, so the system itself would allow
    // a write through the link. Only REPLACED_FILE can hold it back.
    ASSERT_EQ(::chown(at("sub").c_str(), victim, victim), 0);
    ASSERT_EQ(::chown(kept.c_str(), victim, victim), 0);
    const std::string name = shared + "/out.txt";
    const std::string other = shared + "/other";
    ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
    ASSERT_EQ(::symlink(kept.c_str(), other.c_str()), 0);
    // lchown changes the link itself; a chown of `other` would follow it and give away the file it
    // leads to.
    ASSERT_EQ(::lchown(name.c_str(), attacker, attacker), 0);
    ASSERT_EQ(::lchown(other.c_str(), attacker, attacker), 0);

    // Held open by the victim, the pipe never makes an open for writing wait.
    const int reader = ::open(name.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setresuid(attacker, attacker, attacker) != 0)
            ::_exit(99);
        // An exchange is atomic, so out.txt is at each moment either the pipe or the link and is
        // never missing. The loop has no end of its own: the parent kills this child.
        for (;;)
            ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    }
    const int status = run_as(victim, [&] {
        char drained[4096];
        // Whether an exchange falls between a check and an open is a matter of timing, hence the
        // many attempts. A refused open is a good outcome and simply leads to the next one.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            platform::REPLACED_FILE file;
            if (file.open(name, true)) {
                std::fputs("stolen", file.stream());
                file.commit();
            }
            // Empties the pipe so that it cannot fill up over the attempts. The descriptor does
            // not block, so read gives -1 once nothing is left and the loop ends.
            while (::read(reader, drained, sizeof drained) > 0) {
            }
            if (read(kept) != "kept")
                return 1;
        }
        return 0;
    });
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    ::close(reader);
    // The status is judged only after the swapping child has been killed and waited for, so that a
    // failure does not leave it running.
    EXPECT_EQ(status, 0) << "the victim's file now holds \"" << read(kept) << "\"";
    EXPECT_EQ(read(kept), "kept");
}

TEST_F(REPLACED_FILE_TEST, ANameAsLongAsTheSystemTakesIsReplaced) {
    // 255 bytes is the usual limit for one name on Linux, so nothing can be appended to the
    // longest one. At 248 seven more characters still fit, at 249 they do not: a helper file named
    // after the target would show here.
    for (std::size_t length : {std::size_t{248}, std::size_t{249}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string target = (folder / std::string(length, 'n')).string();
        put(target, "old");
        ASSERT_TRUE(write(target, "new"));
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(names().size(), 2u); // the file and sub/
        // Removed so that the next length again finds only its own file and sub/.
        std::filesystem::remove(target);
    }
}

TEST_F(REPLACED_FILE_TEST, AReadOnlyFileIsNotReplaced) {
    put(at("f"), "kept");
    ASSERT_EQ(::chmod(at("f").c_str(), 0444), 0);
    platform::REPLACED_FILE file;
    // Putting a new file under a name needs rights on the folder only, so the system would not
    // object by itself. The refusal must come from the mode of the file, and it holds for root
    // too, as the test has no skip.
    EXPECT_FALSE(file.open(at("f"), true));
    EXPECT_TRUE(file.readOnly());
    EXPECT_EQ(read(at("f")), "kept");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));

    // A file that may be written is, and the refusal is forgotten.
    ASSERT_EQ(::chmod(at("f").c_str(), 0644), 0);
    // The same object is used again after its refusal. It is not committed, so the file keeps its
    // text.
    EXPECT_TRUE(file.open(at("f"), true));
    EXPECT_FALSE(file.readOnly());
}

TEST_F(REPLACED_FILE_TEST, AFileReplacedKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user can be made by root only";
    put(at("f"), "old");
    ASSERT_EQ(::chown(at("f").c_str(), 65534, 65533), 0);
    ASSERT_TRUE(write(at("f"), "new"));
    struct stat status {};
    ASSERT_EQ(::stat(at("f").c_str(), &status), 0);
    // A file newly made by root would belong to root, so the owner must have been carried over.
    // User and group are given different numbers so that a mix-up of the two would show.
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65533u);
    EXPECT_EQ(read(at("f")), "new");
}

TEST_F(REPLACED_FILE_TEST, APipeReachedThroughALinkIsWrittenAsItIs) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // /dev/stdout of a program whose output goes into a pipe.
    const std::string link = "/proc/self/fd/" + std::to_string(ends[1]);
    // A link under /proc/self/fd reads as a text such as pipe:[number], which is no path in any
    // folder. Following links by their text alone would lead to a file that does not exist.
    ASSERT_EQ(::symlink(link.c_str(), at("out").c_str()), 0);
    EXPECT_TRUE(write(at("out"), "piped"));
    ::close(ends[1]);
    char got[16] = {};
    // The write end is closed by now, so an empty pipe would read as 0 and not block the test.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "piped");
    ::close(ends[0]);
    EXPECT_EQ(names(), (std::vector<std::string>{"out", "sub"}));
}

TEST_F(REPLACED_FILE_TEST, AKilledOrLimitedWriteLeavesNothingBesideTheTarget) {
    put(at("f"), "previous");
    // Killed outright while it writes: nothing to clean up can run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::REPLACED_FILE file;
        if (file.open(at("f"), true)) {
            std::fputs("half", file.stream());
            // Pushes the text out of the stream's buffer, so that the child dies with half a
            // content really written.
            std::fflush(file.stream());
        }
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(read(at("f")), "previous");
    // SIGKILL runs no handler, so nothing in the child could tidy up: the unfinished text must not
    // have had a name in these folders before its commit.
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));

    // Past the file-size limit, as `ulimit -f` sets it, the write fails instead of ending the
    // program.
    const pid_t limited = ::fork();
    ASSERT_GE(limited, 0);
    if (limited == 0) {
        // By default SIGXFSZ ends the process. Setting that back, whatever the parent had chosen,
        // shows that the write copes with the signal without help from its caller.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, to 16 bytes, and only in the child, so the parent's
        // files are not affected.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool failed = !write(at("f"), std::string(1 << 16, 'x'));
        ::_exit(failed ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(limited, &status, 0), limited);
    // An exit status of 0 says two things: the signal did not end the child, and write reported
    // the failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read(at("f")), "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "sub"}));
}

/// Working folders are made under TMPDIR, pointed here at the test's folder.
class WORKING_FOLDER_TEST : public REPLACED_FILE_TEST {
protected:
    // The base goes first: it places its folder under the real temporary folder and makes it, and
    // only then can TMPDIR point there.
    void SetUp() override {
        REPLACED_FILE_TEST::SetUp();
        tmpdir_ = std::make_unique<ENV_OVERRIDE>("TMPDIR", folder.c_str());
    }
    // The reverse order: TMPDIR gets its old value back before the folder it named is removed.
    void TearDown() override {
        tmpdir_.reset();
        REPLACED_FILE_TEST::TearDown();
    }
    // Held by pointer because the override must start after the folder exists and end before it is
    // removed, not live as long as the fixture.
    std::unique_ptr<ENV_OVERRIDE> tmpdir_;
};

TEST_F(WORKING_FOLDER_TEST, AFolderAndFilesOfThisUserOnlyGoneWithTheirLastFile) {
    const mode_t mask = ::umask(0); // the widest umask shows that it is not used
    platform::WORKING_FOLDER work;
    const std::string model = work.create("model.rir");
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(permissions(work.path()), 0700u);
    EXPECT_EQ(permissions(model), 0600u);
    EXPECT_TRUE(work.create("model.rir").empty()); // taken
    // A name that leads out of the folder is refused, so whatever create makes lies inside it.
    EXPECT_TRUE(work.create("../escape").empty());
    EXPECT_TRUE(write(model, "compiled"));
    // The file was written by replacement under a umask of 0, and must still be open to its user
    // only.
    EXPECT_EQ(permissions(model), 0600u);

    // Two folders never share a name.
    platform::WORKING_FOLDER second;
    const std::string other = second.create("model.rir");
    EXPECT_NE(other, model);
    EXPECT_NE(second.path(), work.path());
    // Takes the folder away with the file still in it; the list of names at the end would show it
    // otherwise.
    second.clear();
    ::umask(mask);

    // Copied now, because path() is empty once the folder is gone. The model is the only file
    // left, so removing it takes the folder along.
    const std::string made = work.path();
    work.remove(model);
    EXPECT_TRUE(work.path().empty());
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(names(), (std::vector<std::string>{"sub"}));
}

TEST_F(WORKING_FOLDER_TEST, AStopOrAnExitRemovesTheFolder) {
    struct CASE {
        const char* name;
        int stop; // 0: exit
    };
    for (const CASE c : {CASE{"SIGTERM", SIGTERM}, CASE{"SIGINT", SIGINT}, CASE{"SIGHUP", SIGHUP},
                         CASE{"exit", 0}}) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never destroyed: only the stop or the exit can remove it.
            auto* work = new platform::WORKING_FOLDER;
            const std::string path = work->create("model.rir");
            // Left open and uncommitted at the stop, so an unfinished write must not keep the
            // folder from being removed. std::exit does not destroy local objects either, so the
            // destructor cannot help.
            platform::REPLACED_FILE file;
            if (!path.empty() && file.open(path, true))
                std::fputs("half", file.stream());
            if (c.stop != 0)
                ::raise(c.stop);
            // std::exit and not _exit, because the removal can only hang on what runs at a normal
            // exit. It is reached only in the case without a signal.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.stop != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.stop) << status;
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"sub"}));
    }
}

TEST_F(REPLACED_FILE_TEST, FilesPutInPlaceTogetherAreAllNewOrAllAsTheyWere) {
    put(at("a"), "old a");
    put(at("b"), "old b");
    {
        // The last one cannot be completed: the first is not put in place either.
        platform::REPLACED_FILE a, b;
        // Both files are opened before the limit is set, so the failure lies in completing b and
        // not in opening it. The five bytes of a stay under the limit of 16.
        ASSERT_TRUE(a.open(at("a"), true));
        ASSERT_TRUE(b.open(at("b"), true));
        std::fputs("new a", a.stream());
        const std::string big(1 << 16, 'x');
        FILE_SIZE_LIMIT limit(16);
        std::fwrite(big.data(), 1, big.size(), b.stream());
        // The result is the position in the list of the file that failed, counted from 0: 1 is b.
        // When all are in place it is -1, as below.
        EXPECT_EQ(platform::commit_together({&a, &b}), 1);
    }
    // File a was complete and could have been put in place by itself; it must wait until b is
    // known to be complete as well.
    EXPECT_EQ(read(at("a")), "old a");
    EXPECT_EQ(read(at("b")), "old b");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "sub"}));

    platform::REPLACED_FILE a, b;
    ASSERT_TRUE(a.open(at("a"), true));
    ASSERT_TRUE(b.open(at("b"), true));
    std::fputs("new a", a.stream());
    std::fputs("new b", b.stream());
    EXPECT_EQ(platform::commit_together({&a, &b}), -1);
    EXPECT_EQ(read(at("a")), "new a");
    EXPECT_EQ(read(at("b")), "new b");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "sub"}));
}
