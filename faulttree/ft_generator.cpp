/// @file
/// The order of a fault-tree run.
#include "ft_generator.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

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

FT_GENERATOR::FT_GENERATOR(const FT_RUN_OPTIONS& options) : options_(options) {
    register_dendrix_messages();
}

FT_GENERATOR::~FT_GENERATOR() = default;

namespace {

/// True when the file begins as a model source does: text, no compiled model's header, and a
/// paragraph keyword of either vocabulary near its start. Only a guess for the message: such a
/// file is refused in any case.
bool looks_like_model_source(BINFILE& file) {
    char start[4096];
    const long size = file.size();
    const auto length = static_cast<std::size_t>(std::min<long>(size, sizeof start));
    if (size <= 0 || !file.seek(0) || !file.read(start, length))
        return false;
    const std::string_view text(start, length);
    if (is_rir_header(start, length) || text.find('\0') != std::string_view::npos)
        return false;
    // An XML document (a parameter file given in the model's place) names objects too.
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos || text[first] == '<')
        return false;
    const auto blank = [&text](std::size_t at) {
        return at >= text.size() || std::strchr(" \t\r\n\f", text[at]) != nullptr;
    };
    for (std::string_view keyword :
         {"OBJET", "OBJECT", "GLOBAL", "ORDRE_DES_ETAPES", "STEPS_ORDER", "NOMS_DES_GROUPES",
          "GROUP_NAMES", "NOMS_DES_SYSTEMES", "SYSTEM_NAMES", "TYPE", "CLASS"})
        for (std::size_t at = text.find(keyword); at != std::string_view::npos;
             at = text.find(keyword, at + 1))
            if ((at == 0 || blank(at - 1) || text[at - 1] == ';' || text[at - 1] == ')') &&
                blank(at + keyword.size()))
                return true;
    return false;
}

} // namespace

bool FT_GENERATOR::loadModel() {
    ERROR_REPORTER& reporter = process_reporter();
    const char* path = options_.rirFile.c_str();
    BINFILE file;
    errno = 0;
    if (!platform::file_exists(options_.rirFile) || !file.open(path, "rb")) {
        const int reason = errno;
        reporter.report("ALL_error_in_open_file", path);
        if (reason != 0)
            reporter.report("FT_system_reason", std::strerror(reason));
        return false;
    }
    if (!read_rir(file, model)) {
        reporter.report(looks_like_model_source(file) ? "FT_model_source_not_rir"
                                                      : "FT_error_in_loading_rir",
                        path);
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
    platform::REPLACED_FILE text;
    if (!text.open(options_.modelTextFile, false)) {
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

    // The outputs replace their files: never one the run reads.
    const std::string* written[] = {&options_.outputFile, &options_.modelTextFile,
                                    &options_.mefFile, &options_.dotFile};
    const std::string* read[] = {&options_.rirFile, &options_.parameterFile,
                                 &parameters.configFile};
    for (const std::string* out : written)
        for (const std::string* in : read)
            if (platform::same_file(*out, *in)) {
                reporter.report("ALL_output_is_input", out->c_str());
                return false;
            }

    platform::REPLACED_FILE outputFile;
    std::FILE* output = options_.standardOutput;
    if (!options_.outputFile.empty()) {
        if (!outputFile.open(options_.outputFile, false)) {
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
    } else if (std::fflush(output) != 0 || std::ferror(output) != 0) {
        reporter.report("ALL_error_in_write_output");
        return false;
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
