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
#include "tree/ft_attribute_lookup.h"
#include "tree/ft_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

/// The constant an element of the tree comes down to: 1 always true, 0 never true, -1 none
/// (it depends on an event, or a loop is still open through it). Without simplification a
/// constant sits below gates that only pass it on, so the gates are folded here. Iterative:
/// a deep tree must not exhaust the machine stack.
int folded_constant(const FT_TREE_ELT* top) {
    constexpr int open = -2;
    std::unordered_map<const FT_TREE_ELT*, int> value;
    auto own = [&](const FT_TREE_ELT& e) {
        if (e.type == FT_TYPE_TRUE)
            return 1;
        if (e.type == FT_TYPE_FALSE)
            return 0;
        // A gate without sons was left undecided: it stands for an event.
        if (!e.isGate() || e.children.empty())
            return -1;
        std::size_t yes = 0;
        std::size_t unknown = 0;
        for (const FT_TREE_LINK& link : e.children) {
            const auto found = value.find(link.element());
            int v = link.element() == nullptr || found == value.end() ? -1 : found->second;
            if (v >= 0 && !link.positive())
                v = 1 - v;
            yes += v == 1 ? 1 : 0;
            unknown += v < 0 ? 1 : 0;
        }
        const std::size_t n = e.children.size();
        const std::size_t k = e.type == FT_TYPE_OR    ? 1
                              : e.type == FT_TYPE_AND ? n
                                                      : static_cast<std::size_t>(std::max(e.k, 0));
        if (yes >= k)
            return 1;
        return yes + unknown < k ? 0 : -1;
    };
    std::vector<std::pair<const FT_TREE_ELT*, std::size_t>> stack{{top, 0}};
    value[top] = open;
    while (!stack.empty()) {
        const FT_TREE_ELT* e = stack.back().first;
        std::size_t& next = stack.back().second;
        if (e->isGate() && next < e->children.size()) {
            const FT_TREE_ELT* son = e->children[next++].element();
            if (son != nullptr && value.emplace(son, open).second)
                stack.push_back({son, 0});
            continue;
        }
        value[e] = own(*e);
        stack.pop_back();
    }
    return value[top];
}

} // namespace

FT_GENERATOR::FT_GENERATOR(const FT_RUN_OPTIONS& options) : options_(options) {
    register_dendrix_messages();
}

// Defined here, where the included ft_builder.h makes the type held by `builder_` complete for its
// deletion.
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
        reporter.report("ALL_error_in_open_file", platform::name_text(path).c_str());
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
    FT_ATTRIBUTE_LOOKUP lookup;
    for (const VARIABLE_TEST& test : parameters.tests) {
        const RIR_OBJECT& object = model.objects[test.object - 1];
        lookup.forEach(model.objects, test.object, test.attribute, [&](std::size_t i) {
            const RIR_ATTRIBUTE& attribute = object.attributes[i];
            if (attribute.domain != DOMAIN_BOOLEEN) {
                process_reporter().report("FT_test_not_boolean", model.symbols.text(attribute.name),
                                          model.symbols.text(object.name));
                ok = false;
            }
            return false;
        });
    }
    return ok;
}

void FT_GENERATOR::warnConstantTops() {
    // The top events are the root's sons, one per variable test in order.
    const FT_TREE_ELT_RECUP& root = *builder_->root();
    const std::size_t n = std::min(root.children.size(), parameters.tests.size());
    for (std::size_t i = 0; i < n; ++i) {
        const FT_TREE_LINK& link = root.children[i];
        if (link.element() == nullptr)
            continue;
        int v = folded_constant(link.element());
        if (v < 0)
            continue;
        if (!link.positive())
            v = 1 - v;
        const VARIABLE_TEST& test = parameters.tests[i];
        process_reporter().report(v == 1 ? "FT_top_event_always_true" : "FT_top_event_never_true",
                                  model.symbols.text(test.attribute),
                                  model.symbols.text(model.objects[test.object - 1].name));
    }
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
            reporter.report("FT_no_output_template",
                            platform::name_text(options_.parameterFile).c_str());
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
                reporter.report("ALL_output_is_input", platform::name_text(*out).c_str());
                return false;
            }
    // The page drawing goes with the outputs, in the working folder, under its fixed name.
    const std::string drawingPath = FT_PAGE_DRAWING_FILE;
    const bool drawing = options_.pageDrawing && ft_lays_out_pages(parameters.params);
    if (drawing) {
        for (const std::string* in : read)
            if (platform::same_file(drawingPath, *in)) {
                reporter.report("ALL_output_is_input", drawingPath.c_str());
                return false;
            }
        for (const std::string* out : written)
            if (platform::same_file(drawingPath, *out)) {
                reporter.report("ALL_output_twice", drawingPath.c_str());
                return false;
            }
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
    warnConstantTops();
    platform::REPLACED_FILE drawingFile;
    if (drawing && !drawingFile.open(drawingPath, false)) {
        reporter.report(drawingFile.readOnly() ? "ALL_read_only_file" : "ALL_error_in_create_file",
                        drawingPath.c_str());
        return false;
    }
    if (!ft_layout_pages(*builder_->root(), parameters.params, model.symbols,
                         drawing ? drawingFile.stream() : nullptr))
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
                            platform::name_text(options_.outputFile).c_str());
            return false;
        }
        files.push_back(&outputFile);
        paths.push_back(&options_.outputFile);
    } else {
        wrote = writer.write(*parameters.outputTemplate, builder_->root(), options_.standardOutput);
        if (std::fflush(options_.standardOutput) != 0 ||
            std::ferror(options_.standardOutput) != 0) {
            reporter.report("ALL_error_in_write_output");
            return false;
        }
    }
    written_ = wrote;
    bool ok = wrote;
    if (drawing) {
        files.push_back(&drawingFile);
        paths.push_back(&drawingPath);
    }
    platform::REPLACED_FILE textFile;
    if (ok && !options_.modelTextFile.empty()) {
        if (ft_write_unplaced(textFile, options_.modelTextFile, [&](std::FILE* out) {
                return std::fwrite(modelText.data(), 1, modelText.size(), out) == modelText.size();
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
        reporter.report("ALL_error_in_create_file",
                        platform::name_text(*paths[static_cast<std::size_t>(failed)]).c_str());
        if (&outputFile == files[static_cast<std::size_t>(failed)])
            written_ = false;
        return false;
    }
    return true;
}
