/// @file
/// What the debugger core's tests share: a reporter writing into memory in a chosen language,
/// scratch folders, and whole-file reads and writes.
#pragma once

#include "debugger/debugger_messages.h"
#include "foundations/error_reporter.h"
#include "memory_stream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

/// A reporter of its own, so that a test sees exactly the messages of the operation it runs.
class TEST_REPORTER {
public:
    explicit TEST_REPORTER(LANGUAGE language = LANG_ENGLISH) {
        catalogue.set_language(language);
        registerDebuggerMessages(reporter);
    }

    /// Everything reported since the last call.
    std::string take() {
        std::string all = out.text();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    DISPLAY_CATALOGUE catalogue;
    MEMORY_STREAM out;
    ERROR_REPORTER reporter{catalogue, nullptr, out.file()};

private:
    std::size_t seen_ = 0;
};

/// A fresh folder under the temporary folder, removed with everything in it at the end.
class SCRATCH_FOLDER {
public:
    SCRATCH_FOLDER() {
        std::string pattern = (std::filesystem::temp_directory_path() / "talven_dbg_XXXXXX");
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        EXPECT_FALSE(path_.empty());
    }
    ~SCRATCH_FOLDER() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SCRATCH_FOLDER(const SCRATCH_FOLDER&) = delete;
    SCRATCH_FOLDER& operator=(const SCRATCH_FOLDER&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Writes `text` to `path`, creating the folders on the way.
inline void writeWholeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string fixture(const std::string& name) {
    return std::string(FIXTURES_DIR) + "/debugger/" + name;
}
