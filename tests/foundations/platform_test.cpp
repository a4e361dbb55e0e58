/// @file
/// Platform services: folders from the environment, text conversion, file tests, version.
#include "foundations/platform/platform.h"
#include "foundations/platform/machine_stack.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "foundations/version.h"

namespace {

/// Sets or unsets an environment variable for the scope of a test.
class ENV_OVERRIDE {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals.
    ENV_OVERRIDE(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The old value is copied into old_ before the variable is changed, because setenv and
        // unsetenv may invalidate the text that getenv returned.
        if (had_)
            old_ = old;
        // A null value asks for the variable to be unset, which is not the same as setting it to
        // an empty text.
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs at the end of the enclosing block, so each braced block in the tests below starts from
    // the original environment.
    ~ENV_OVERRIDE() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    // Tells a variable that was unset from one that was set to an empty text; old_ is empty in
    // both cases.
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
        // An absolute XDG_CONFIG_HOME is returned as it stands, final slash included, and
        // join_path then adds no second slash.
        ENV_OVERRIDE xdg("XDG_CONFIG_HOME", "/srv/conf/");
        EXPECT_EQ(platform::user_config_dir(), "/srv/conf/");
        EXPECT_EQ(platform::join_path(platform::user_config_dir(), "OVK PRX TOOLS"),
                  "/srv/conf/OVK PRX TOOLS");
    }
    {
        ENV_OVERRIDE home("HOME", "/h");
        // A relative path is ignored, so the result falls back to .config under HOME, as if the
        // variable were unset.
        ENV_OVERRIDE xdg("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(platform::user_config_dir(), "/h/.config");
    }
    {
        ENV_OVERRIDE dirs("XDG_CONFIG_DIRS", nullptr);
        EXPECT_EQ(platform::system_config_dirs(), std::vector<std::string>{"/etc/xdg"});
    }
    {
        // The list is split at colons. The empty entry between the two colons and the relative
        // "rel" are dropped, and the order of the rest is kept.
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
    // Byte E9 becomes two bytes: C0 plus its top two bits (3) gives C3, and 80 plus its low six
    // bits (29) gives A9.
    EXPECT_EQ(platform::latin1_to_utf8("caf\xE9 \xFF"), "caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(platform::utf8_to_latin1("caf\xC3\xA9 \xC3\xBF"), "caf\xE9 \xFF");
    // outside Latin-1 (euro sign), truncated and stray continuation bytes
    EXPECT_EQ(platform::utf8_to_latin1("\xE2\x82\xAC!\xC3"), "?!?");
    // A continuation byte without a lead byte costs one question mark, and reading resumes at the
    // next byte.
    EXPECT_EQ(platform::utf8_to_latin1("\x80x"), "?x");
    std::string all;
    // Covers the 255 byte values other than NUL, so the round trip is checked for the whole
    // Latin-1 range.
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(platform::utf8_to_latin1(platform::latin1_to_utf8(all)), all);
}

TEST(Platform, MmiSimuTurnsConversionOff) {
    {
        // An empty value already turns conversion off: what counts is that the variable exists,
        // not what it holds.
        ENV_OVERRIDE simu("MMI_SIMU", "");
        EXPECT_FALSE(platform::console_conversion_enabled());
    }
    ENV_OVERRIDE simu("MMI_SIMU", nullptr);
    EXPECT_TRUE(platform::console_conversion_enabled());
}

TEST(Platform, FileTests) {
    std::string path = platform::join_path(platform::temp_dir(), "talven_platform_test.txt");
    // Clears what an interrupted run may have left, since the next checks expect no file.
    platform::remove_file(path);
    std::time_t t = 0;
    EXPECT_FALSE(platform::file_exists(path));
    EXPECT_FALSE(platform::file_time(path, t));
    // The unnamed stream is destroyed at the end of the statement, so the byte is written and the
    // file closed before the checks.
    std::ofstream(path) << "x";
    EXPECT_TRUE(platform::file_exists(path));
    EXPECT_TRUE(platform::file_readable(path));
    EXPECT_TRUE(platform::file_time(path, t));
    EXPECT_GT(t, 0);
    EXPECT_TRUE(platform::remove_file(path));
    EXPECT_FALSE(platform::remove_file(path));
}

TEST(Platform, FoldersAndReplacement) {
    std::string root = platform::join_path(platform::temp_dir(), "talven_platform_dirs");
    std::string deep = platform::join_path(root, "a b/c");
    std::string file = platform::join_path(root, "f");
    std::string other = platform::join_path(root, "g");
    // Leftovers of an earlier run go first; a file must be gone before rmdir can remove its
    // folder.
    std::remove(file.c_str());
    std::remove(other.c_str());
    ::rmdir(deep.c_str());
    ::rmdir(platform::join_path(root, "a b").c_str());

    EXPECT_TRUE(platform::make_directories(deep));
    // Folders that already exist count as success, and a final slash is accepted.
    EXPECT_TRUE(platform::make_directories(deep + "/"));
    std::ofstream(file) << "new";
    std::ofstream(other) << "old";
    // A file in the way is not a folder.
    EXPECT_FALSE(platform::make_directories(platform::join_path(file, "x")));
    EXPECT_FALSE(platform::make_directories(""));

    // The first file takes the place of the second: "g" now holds "new" and "f" is gone, so the
    // repeated call below has no source and fails.
    EXPECT_TRUE(platform::replace_file(file, other));
    EXPECT_FALSE(platform::file_exists(file));
    std::ifstream in(other);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(platform::replace_file(file, other));

    std::remove(other.c_str());
    ::rmdir(deep.c_str());
    ::rmdir(platform::join_path(root, "a b").c_str());
    ::rmdir(root.c_str());
}

TEST(Version, FromTheBuild) {
    EXPECT_TRUE(std::regex_match(program_version(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
    std::string version, notice;
    // A null path asks about the running program itself, which must agree with program_version().
    EXPECT_TRUE(file_version_info(nullptr, version, notice));
    EXPECT_EQ(version, program_version());
    EXPECT_FALSE(notice.empty());
    EXPECT_TRUE(file_version_info(platform::executable_path().c_str(), version, notice));
    // On failure both outputs are overwritten with "unknown", so no text from the previous call
    // survives.
    EXPECT_FALSE(file_version_info("/bin/sh", version, notice));
    EXPECT_EQ(version, "unknown");
    EXPECT_EQ(notice, "unknown");
}

} // namespace

namespace {

TEST(MachineStack, WorkRunsOnAStackOfTheSizeAsked) {
    constexpr std::size_t size = std::size_t{64} << 20;
    std::size_t left = 0;
    // The lambda stores into a local of this test by reference, and the value is read after
    // run_with_stack has returned. With 64 MiB asked, more than 63 MiB must be left.
    ASSERT_TRUE(platform::run_with_stack(size, [&] { left = platform::stack_left(); }));
    // Most of the stack is left at the work's first frame, and no more than was asked.
    EXPECT_GT(left, size - (std::size_t{1} << 20));
    EXPECT_LE(left, size);
    // The caller's own stack is known too.
    EXPECT_GT(platform::stack_left(), 0u);
}

} // namespace
