/// @file
/// What the fault-tree tests share: fixture models compiled through the real front end and
/// read back as the generator reads them, and reports collected instead of written.
#pragma once

#include "exec/tlv_model.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "ft_messages.h"
#include "report_capture.h"
#include "rir/rir_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#ifndef FT_FIXTURES
#define FT_FIXTURES FIXTURES_DIR "/faulttree"
#endif

/// Collects what is reported while it lives instead of writing it.
using FT_REPORT_CAPTURE = CAPTURE;

inline std::string ft_fixture(const std::string& name) {
    return std::string(FT_FIXTURES) + "/" + name;
}

inline std::string ft_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A path of this test program's own (test programs run in parallel).
inline std::string ft_temp_path(const std::string& name) {
    return platform::join_path(platform::temp_dir(),
                               std::to_string(::getpid()) + "_faulttree_" + name);
}

/// Compiles the fixture model `name` (under models/) and reads the compiled file back into
/// an executable model; null, with the front end's messages in `messages`, on failure.
inline std::unique_ptr<TLV_MODEL> ft_compile_fixture(const std::string& name,
                                                     std::string* messages = nullptr) {
    PARSE_PARAM source;
    bool loaded;
    {
        FT_REPORT_CAPTURE capture;
        scanner_set_language(0);
        loaded = load(source, ft_fixture("models/" + name).c_str());
        if (messages != nullptr)
            *messages = capture.text();
    }
    if (!loaded)
        return nullptr;
    const std::string path = ft_temp_path("model.rir");
    if (!write_rir(source, path.c_str()))
        return nullptr;
    auto model = std::make_unique<TLV_MODEL>();
    const bool read = model->read(path.c_str());
    platform::remove_file(path);
    return read ? std::move(model) : nullptr;
}

/// English messages and keywords for the test, no language after it.
class FT_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        register_dendrix_messages();
        set_process_language(LANG_ENGLISH);
    }
    void TearDown() override { set_process_language(LANG_NONE); }
};
