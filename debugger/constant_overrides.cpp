/// @file
/// Applying and giving back the entered constant values.
#include "debugger/constant_overrides.h"

#include "debugger/debugger_messages.h"
#include "foundations/process.h"
#include "frontend/parser.h"
#include "rir/rir_file.h"

#include <algorithm>

namespace {

/// An override has no source line. The front end places everything of an expression text on
/// line 0, so the lookups of the override's names do too: all its messages read alike.
constexpr int OVERRIDE_LINE = 0;

/// Once: the front end reports to the process reporter, so these messages live there too, and
/// a row registered later (a stricter criticity) stays in force.
ERROR_REPORTER& messages() {
    static ERROR_REPORTER& process = []() -> ERROR_REPORTER& {
        registerDebuggerMessages(process_reporter());
        return process_reporter();
    }();
    return process;
}

bool overrides(const CConstantOverride& entry) {
    return !entry.value.empty();
}

} // namespace

bool isOverridable(const PARSE_ATTRIBUTE& attribute) {
    return attribute.nature == NATURE_CONSTANTE || attribute.nature == NATURE_PARAMETRE_LOI;
}

bool checkConstantsInitialised(const PARSE_PARAM& model, const CConstantOverrideList& entries) {
    ERROR_REPORTER& reporter = messages();
    bool ok = true;
    for (const PARSE_OBJECT& object : model.objects) {
        const char* objectName = model.symbols.text(object.name);
        for (const PARSE_ATTRIBUTE& attribute : object.attributes) {
            if (!isOverridable(attribute) || attribute.value != 0)
                continue;
            const char* name = model.symbols.text(attribute.name);
            bool entered = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
                return overrides(entry) && entry.object == objectName && entry.attribute == name;
            });
            if (!entered && reporter.report("FS_no_init", objectName, name))
                ok = false;
        }
    }
    return ok;
}

bool CConstantOverrides::apply(PARSE_PARAM& model, const CConstantOverrideList& entries) {
    messages();
    restore();
    model_ = &model;
    bool ok = true;
    for (const CConstantOverride& entry : entries)
        if (overrides(entry))
            ok = applyOne(entry) && ok;
    if (!ok)
        restore();
    return ok;
}

bool CConstantOverrides::applyOne(const CConstantOverride& entry) {
    ERROR_REPORTER& reporter = messages();
    PARSE_PARAM& model = *model_;
    CONTEXT_SCOPE context(reporter, "FS_while_verifying_const_init", entry.object.c_str(),
                          entry.attribute.c_str());
    const int errors = reporter.total_error_count();

    // Looked up without interning: a name the model does not know must not enter its table.
    SYMBOL objectName = model.symbols.find(entry.object);
    RECORD_NUMBER objectNumber = objectName == 0 ? 0 : model.object_number(objectName);
    if (objectNumber == 0) {
        reporter.report("VER_unknown_object", OVERRIDE_LINE, entry.object.c_str());
        return false;
    }
    PARSE_OBJECT& object = model.object(objectNumber);
    SYMBOL attributeName = model.symbols.find(entry.attribute);
    RECORD_NUMBER attributeNumber =
        attributeName == 0 ? 0 : first_attribute_named(object, attributeName);
    // A state variable takes its values from the rules; giving it one here would be lost at
    // the first interaction-rule phase, so only constants are known by these names.
    if (attributeNumber == 0 || !isOverridable(object.attributes[attributeNumber - 1])) {
        reporter.report("VER_unknown_variable", OVERRIDE_LINE, entry.attribute.c_str(),
                        entry.object.c_str());
        return false;
    }
    const std::size_t index = attributeNumber - 1;

    // An entry repeated for the same constant replaces the earlier one; the model's own value
    // is the one saved first.
    auto earlier = std::find_if(saved_.begin(), saved_.end(), [&](const SAVED& s) {
        return s.object == objectNumber && s.attribute == index;
    });
    const EXPR_NUMBER modelValue =
        earlier != saved_.end() ? earlier->value : object.attributes[index].value;
    if (modelValue != 0 && reporter.report("FS_already_init"))
        return false;

    EXPR_NUMBER value =
        parse_expression_text(model.expressions, model.symbols, entry.value.c_str());
    if (value == 0) {
        if (reporter.total_error_count() == errors)
            reporter.report("FS_bad_constant_value", entry.value.c_str());
        return false;
    }
    // The parse may have grown the tables, never the objects: `object` still stands.
    PARSE_ATTRIBUTE& attribute = object.attributes[index];
    if (!model.expressions.check_and_compile(value, attribute.domain, &object) ||
        reporter.total_error_count() != errors)
        return false;
    if (earlier == saved_.end())
        saved_.push_back({objectNumber, index, attribute.value});
    attribute.value = value;
    return true;
}

void CConstantOverrides::restore() {
    if (model_ != nullptr) {
        // The bounds hold unless the model was cleared and reloaded meanwhile; its values are
        // then its own already.
        for (const SAVED& s : saved_) {
            if (s.object == 0 || s.object > model_->objects.size())
                continue;
            std::vector<PARSE_ATTRIBUTE>& attributes = model_->object(s.object).attributes;
            if (s.attribute < attributes.size())
                attributes[s.attribute].value = s.value;
        }
    }
    saved_.clear();
    model_ = nullptr;
}

bool writeCompiledModel(PARSE_PARAM& model, const CConstantOverrideList& overrides,
                        const std::string& path) {
    CConstantOverrides applied;
    return applied.apply(model, overrides) && write_rir(model, path.c_str());
}
