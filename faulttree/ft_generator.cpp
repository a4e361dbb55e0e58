/// @file
/// The order of a fault-tree run.
#include "ft_generator.h"

#include "exec/model_printer.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "ft_dot.h"
#include "ft_layout.h"
#include "ft_mef.h"
#include "ft_messages.h"
#include "ft_output.h"
#include "rir/rir_file.h"
#include "tree/ft_builder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// An output file written beside its target and renamed over it once complete, so that a
/// failed run leaves the previous file as it was.
class REPLACED_FILE {
public:
    REPLACED_FILE() = default;
    REPLACED_FILE(const REPLACED_FILE&) = delete;
    REPLACED_FILE& operator=(const REPLACED_FILE&) = delete;
    ~REPLACED_FILE() { abandon(); }

    bool open(const std::string& path, const char* mode) {
        target_ = path;
        // A device or a pipe is written as it is: there is nothing to keep and nothing to
        // rename over.
        struct stat status;
        direct_ = ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
        partial_ = direct_ ? path : path + ".part" + std::to_string(::getpid());
        file_ = std::fopen(partial_.c_str(), mode);
        return file_ != nullptr;
    }
    std::FILE* stream() const { return file_; }

    /// False when the text could not be completed or put in place.
    bool commit() {
        if (file_ == nullptr)
            return false;
        const bool flushed = std::ferror(file_) == 0 && std::fflush(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (direct_)
            return flushed && closed;
        if (flushed && closed && platform::replace_file(partial_, target_))
            return true;
        platform::remove_file(partial_);
        return false;
    }

    void abandon() {
        if (file_ == nullptr)
            return;
        std::fclose(file_);
        file_ = nullptr;
        if (!direct_)
            platform::remove_file(partial_);
    }

private:
    std::string target_;
    std::string partial_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;
};

} // namespace

FT_GENERATOR::FT_GENERATOR(const FT_RUN_OPTIONS& options) : options_(options) {
    register_dendrix_messages();
}

FT_GENERATOR::~FT_GENERATOR() = default;

bool FT_GENERATOR::loadModel() {
    ERROR_REPORTER& reporter = process_reporter();
    const char* path = options_.rirFile.c_str();
    BINFILE file;
    if (!platform::file_exists(options_.rirFile) || !file.open(path, "rb")) {
        reporter.report("ALL_error_in_open_file", path);
        return false;
    }
    if (!read_rir(file, model)) {
        reporter.report("FT_error_in_loading_rir", path);
        return false;
    }
    // Constants and law parameters are explained like any other attribute.
    for (RIR_OBJECT& object : model.objects)
        for (RIR_ATTRIBUTE& attribute : object.attributes)
            attribute.nature = NATURE_ATTRIBUT;
    model.buildAttributeRecords();
    return true;
}

bool FT_GENERATOR::checkTests() {
    bool ok = true;
    for (const VARIABLE_TEST& test : parameters.tests) {
        const RIR_OBJECT& object = model.objects[test.object - 1];
        for (const RIR_ATTRIBUTE& attribute : object.attributes)
            if (attribute.name == test.attribute && attribute.domain != DOMAIN_BOOLEEN) {
                process_reporter().report("FT_test_not_boolean", model.symbols.text(attribute.name),
                                          model.symbols.text(object.name));
                ok = false;
            }
    }
    return ok;
}

bool FT_GENERATOR::writeModelText() {
    REPLACED_FILE text;
    if (!text.open(options_.modelTextFile, "w")) {
        process_reporter().report("ALL_error_in_create_file", options_.modelTextFile.c_str());
        return false;
    }
    printModel(model, text.stream());
    if (!text.commit()) {
        process_reporter().report("ALL_error_in_create_file", options_.modelTextFile.c_str());
        return false;
    }
    return true;
}

bool FT_GENERATOR::run() {
    ERROR_REPORTER& reporter = process_reporter();
    if (!loadModel())
        return false;

    const int errorsBefore = reporter.total_error_count();
    read_parameter_file(options_.parameterFile.c_str(), model, parameters);
    const bool parametersClean = reporter.total_error_count() == errorsBefore;
    if (parameters.outputTemplate == nullptr) {
        if (parametersClean)
            reporter.report("FT_no_output_template", options_.parameterFile.c_str());
        return false;
    }

    REPLACED_FILE outputFile;
    std::FILE* output = options_.standardOutput;
    if (!options_.outputFile.empty()) {
        if (!outputFile.open(options_.outputFile, "w")) {
            reporter.report("ALL_error_in_create_file", options_.outputFile.c_str());
            return false;
        }
        output = outputFile.stream();
    }

    bool ok = parametersClean;
    const int errorsPrepare = reporter.total_error_count();
    if (!ft_prepare_model(model, parameters.params) ||
        !ft_complete_model(model, parameters.groups) ||
        reporter.total_error_count() != errorsPrepare)
        return false;
    if (!options_.modelTextFile.empty() && !writeModelText())
        ok = false;

    if (!checkTests())
        return false;
    builder_ = std::make_unique<FT_TREE_BUILDER>(model, parameters.params, options_.trace);
    if (!builder_->build(parameters.tests) || builder_->root() == nullptr)
        return false;
    if (!ft_layout_pages(*builder_->root(), parameters.params, model.symbols, options_.pageDrawing))
        return false;

    pretty_output = true;
    declare_encoding = true;
    utf8_output = false;
    FT_OUTPUT_WRITER writer(builder_->tree(), model, parameters.params);
    const bool wrote = writer.write(*parameters.outputTemplate, builder_->root(), output);
    if (outputFile.stream() != nullptr) {
        if (!wrote || !outputFile.commit()) {
            reporter.report("ALL_error_in_create_file", options_.outputFile.c_str());
            return false;
        }
    } else {
        std::fflush(output);
    }
    written_ = wrote;
    // The exports come after the document, which marks the shared gates as page roots; a
    // refused export leaves the document written.
    if (wrote && !options_.mefFile.empty() &&
        !ft_write_mef(options_.mefFile, *builder_, model, parameters.params))
        ok = false;
    if (wrote && !options_.dotFile.empty() &&
        !ft_write_dot(options_.dotFile, *builder_->root(), model, parameters.params))
        ok = false;
    return ok && wrote;
}
