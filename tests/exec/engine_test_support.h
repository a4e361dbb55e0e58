/// @file
/// Executable models for engine tests: a model text goes through the real front end, is
/// written as a compiled model file and read back, as the programs do.
#pragma once

#include "exec/rng.h"
#include "exec/tlv_model.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/parse_param.h"
#include "model_text.h"
#include "report_capture.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

/// Collects what is reported while it lives instead of writing it.
using REPORT_CAPTURE = CAPTURE;

/// A compiled model file path private to this test program (programs run in parallel).
inline std::string engine_temp_path(const char* name) {
    return platform::join_path(platform::temp_dir(),
                               std::to_string(::getpid()) + "_engine_" + name);
}

/// Loads `text` (English vocabulary), lets `adjust` change the verified container, writes it
/// as a compiled model file and reads it into a new executable model. Null, with the
/// front end's messages in `messages`, when any step fails.
template <typename ADJUST>
std::unique_ptr<TLV_MODEL> compile_model(const std::string& text, ADJUST adjust,
                                         std::string* messages = nullptr) {
    PARSE_PARAM source;
    bool loaded;
    {
        REPORT_CAPTURE capture;
        loaded = load_model_text(source, text);
        if (messages != nullptr)
            *messages = capture.text();
    }
    if (!loaded)
        return nullptr;
    adjust(source);
    const std::string path = engine_temp_path("model.rir");
    if (!write_rir(source, path.c_str()))
        return nullptr;
    auto model = std::make_unique<TLV_MODEL>();
    const bool read = model->read(path.c_str());
    platform::remove_file(path);
    return read ? std::move(model) : nullptr;
}

inline std::unique_ptr<TLV_MODEL> compile_model(const std::string& text,
                                                std::string* messages = nullptr) {
    return compile_model(
        text, [](PARSE_PARAM&) {}, messages);
}

/// English messages, the generator on its default seeds, nothing collected.
class ENGINE_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        resetRngs();
    }
    void TearDown() override { set_process_language(LANG_NONE); }

    /// Compiles `text` into `model`; a failure fails the test with the front end's messages.
    bool load(const std::string& text) {
        std::string messages;
        model = compile_model(text, &messages);
        EXPECT_NE(model, nullptr) << messages << "\n" << text.substr(0, 2000);
        return model != nullptr;
    }

    /// Builds the sub-model of every group and lays out the reference values.
    bool prepare() {
        return model->buildSubModel(std::vector<SYMBOL>{}, true) && model->layoutReferenceValues();
    }

    RECORD_NUMBER objectNumber(const char* object) const {
        const SYMBOL name = model->symbols.find(object);
        EXPECT_NE(name, 0u) << object;
        return model->object_number(name);
    }

    ATTRIBUTE_INFO& attribute(const char* object, const char* name) {
        const RECORD_NUMBER o = objectNumber(object);
        const SYMBOL a = model->symbols.find(name);
        const RIR_OBJECT& record = model->objects.at(o - 1);
        for (std::size_t i = 0; i < record.attributes.size(); ++i)
            if (record.attributes[i].name == a)
                return *model->attributeInfo(o, static_cast<RECORD_NUMBER>(i + 1));
        ADD_FAILURE() << "no attribute " << name << " in " << object;
        static ATTRIBUTE_INFO none;
        return none;
    }

    std::unique_ptr<TLV_MODEL> model;
};
