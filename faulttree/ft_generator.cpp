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
    // A run that fails on its parameters replaces none of its previous outputs.
    if (!parametersClean)
        return false;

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

    const int errorsPrepare = reporter.total_error_count();
    if (!ft_prepare_model(model, parameters.params) ||
        !ft_complete_model(model, parameters.groups) ||
        reporter.total_error_count() != errorsPrepare)
        return false;
    // The model as the tree is built from it, kept until every output is ready.
    std::string modelText;
    if (!options_.modelTextFile.empty())
        printModel(model, modelText);

    if (!checkTests())
        return false;
    builder_ = std::make_unique<FT_TREE_BUILDER>(model, parameters.params, options_.trace);
    if (!builder_->build(parameters.tests) || builder_->root() == nullptr)
        return false;
    if (!ft_layout_pages(*builder_->root(), parameters.params, model.symbols, options_.pageDrawing))
        return false;

    // Every output file is written beside its target first; they are put in place together
    // once all are complete, so that a run leaves a matching set of files, all new or all
    // as they were.
    std::vector<platform::REPLACED_FILE*> files;
    std::vector<const std::string*> paths;
    pretty_output = true;
    declare_encoding = true;
    utf8_output = false;
    FT_OUTPUT_WRITER writer(builder_->tree(), model, parameters.params);
    platform::REPLACED_FILE outputFile;
    bool wrote;
    if (!options_.outputFile.empty()) {
        wrote = outputFile.open(options_.outputFile, false) &&
                writer.write(*parameters.outputTemplate, builder_->root(), outputFile.stream());
        if (!wrote) {
            reporter.report(outputFile.readOnly() ? "ALL_read_only_file"
                                                  : "ALL_error_in_create_file",
                            options_.outputFile.c_str());
            return false;
        }
        files.push_back(&outputFile);
        paths.push_back(&options_.outputFile);
    } else {
        wrote = writer.write(*parameters.outputTemplate, builder_->root(),
                             options_.standardOutput);
        if (std::fflush(options_.standardOutput) != 0 || std::ferror(options_.standardOutput) != 0) {
            reporter.report("ALL_error_in_write_output");
            return false;
        }
    }
    written_ = wrote;
    bool ok = wrote;
    platform::REPLACED_FILE textFile;
    if (ok && !options_.modelTextFile.empty()) {
        if (ft_write_unplaced(textFile, options_.modelTextFile, [&](std::FILE* out) {
                return std::fwrite(modelText.data(), 1, modelText.size(), out) ==
                       modelText.size();
            })) {
            files.push_back(&textFile);
            paths.push_back(&options_.modelTextFile);
        } else {
            ok = false;
        }
    }
    // The exports come after the document, which marks the shared gates as page roots.
    platform::REPLACED_FILE mefFile;
    if (ok && !options_.mefFile.empty()) {
        if (ft_write_mef(mefFile, options_.mefFile, *builder_, model, parameters.params)) {
            files.push_back(&mefFile);
            paths.push_back(&options_.mefFile);
        } else {
            ok = false;
        }
    }
    platform::REPLACED_FILE dotFile;
    if (ok && !options_.dotFile.empty()) {
        if (ft_write_dot(dotFile, options_.dotFile, *builder_->root(), model, parameters.params)) {
            files.push_back(&dotFile);
            paths.push_back(&options_.dotFile);
        } else {
            ok = false;
        }
    }
    if (!ok)
        return false; // the files written so far are abandoned: the previous ones stay
    const int failed = platform::commit_together(files);
    if (failed >= 0) {
        reporter.report("ALL_error_in_create_file", paths[static_cast<std::size_t>(failed)]->c_str());
        if (&outputFile == files[static_cast<std::size_t>(failed)])
            written_ = false;
        return false;
    }
    return true;
}
