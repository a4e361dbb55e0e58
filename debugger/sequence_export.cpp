/// @file
/// The sequence export: the states' rows, their CSV and JSON texts and the safe write.
#include "debugger/sequence_export.h"

#include "debugger/debugger_messages.h"
#include "debugger/simulation_session.h"
#include "debugger/value_text.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "frontend/model/model_codes.h"
#include "simulation/sequence.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Only the letters of `text` are lowered, so `end` must be given in lower case. ".CSV" then
// matches ".csv", without depending on the locale.
bool endsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// The export keeps its texts in ISO-8859-1 and the writers convert them on the way out. Each text
// must pass here once: a second conversion would garble its accented letters.
std::string utf8(const std::string& latin1) {
    return platform::latin1_to_utf8(latin1);
}

/// The shortest text that reads back as the same double, whatever the locale; "inf", "-inf"
/// and "nan" for the values that are not numbers.
std::string realText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot be too small
    // and the error code is not tested. No ending zero is written, hence the length taken from
    // `r.ptr`.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

CExportValue exportValue(const TLV_MODEL& model, std::int32_t domain, const ValueRecord& value) {
    CExportValue out;
    out.domain = domain;
    out.value = value;
    // A record of any domain other than these four counts as absent, whatever its own flag says,
    // so the writers show it as an empty field or null.
    out.present = value.present != 0 && (domain == DOMAIN_BOOLEEN || domain == DOMAIN_ENTIER ||
                                         domain == DOMAIN_REEL || domain == DOMAIN_SYMBOLIC);
    // The symbol's text is looked up here, while the model is at hand, because the CSV and JSON
    // writers receive only the export.
    if (out.present && domain == DOMAIN_SYMBOLIC)
        out.symbol = model.symbols.text(value.payload.symbol);
    return out;
}

// Symbol 0 stands for no name and gives an empty text without a lookup.
std::string symbolName(const TLV_MODEL& model, SYMBOL symbol) {
    return symbol == 0 ? std::string() : std::string(model.symbols.text(symbol));
}

// A state still being built is reported as such, whatever its kind.
const char* kindWord(const CExportState& state) {
    return state.building ? "building" : stateKindWord(state.kind);
}

/// A value as the CSV writes it (ISO-8859-1): empty without one.
std::string valueField(const CExportValue& value) {
    if (!value.present)
        return std::string();
    switch (value.domain) {
    case DOMAIN_BOOLEEN:
        return value.value.payload.boolean != 0 ? "TRUE" : "FALSE";
    case DOMAIN_ENTIER:
        return std::to_string(value.value.payload.integer);
    case DOMAIN_REEL:
        return realText(value.value.payload.real);
    case DOMAIN_SYMBOLIC:
        return value.symbol;
    default:
        return std::string();
    }
}

using JSON = nlohmann::ordered_json;

// A reader of the JSON must therefore accept either a number or a string wherever a real is
// written.
JSON realJson(double value) {
    // JSON has no infinity and no not-a-number: they are written as their names.
    return std::isfinite(value) ? JSON(value) : JSON(realText(value));
}

// The JSON type follows the domain: a boolean, a number or a string. Null means that there is no
// value, which keeps it apart from a symbol with an empty text.
JSON valueJson(const CExportValue& value) {
    if (!value.present)
        return nullptr;
    switch (value.domain) {
    case DOMAIN_BOOLEEN:
        return value.value.payload.boolean != 0;
    case DOMAIN_ENTIER:
        return value.value.payload.integer;
    case DOMAIN_REEL:
        return realJson(value.value.payload.real);
    case DOMAIN_SYMBOLIC:
        return utf8(value.symbol);
    default:
        return nullptr;
    }
}

/// A CSV record being written.
struct CSV_LINE {
    std::string text;
    // Tells a record without fields from one whose first field is empty. Testing `text` instead
    // would lose the comma after an empty first field.
    bool empty = true;
    void clear() {
        text.clear();
        empty = true;
    }
};

/// One CSV field: quoted when it holds a comma, a double quote or a line end, its quotes
/// doubled.
void appendField(CSV_LINE& csv, const std::string& utf8Text) {
    std::string& line = csv.text;
    if (!csv.empty)
        line += ',';
    csv.empty = false;
    // A text without any of these characters is copied as it stands, so most numbers and names
    // need no quotes. Multi-line list fields take the quoted path because of their line ends.
    if (utf8Text.find_first_of(",\"\r\n") == std::string::npos) {
        line += utf8Text;
        return;
    }
    // The text a,"b" is written as "a,""b""" with the outer quotes added here and after the loop.
    line += '"';
    for (char c : utf8Text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

/// The elements of a list in one field, one a line: no name or value text holds a line end.
template <typename ITEMS, typename TEXT>
std::string listField(const ITEMS& items, TEXT text) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes between elements only, so an empty list gives an empty field. An
        // empty element still takes its line, which keeps the lists of neighbouring columns in
        // step.
        if (i > 0)
            out += '\n';
        out += text(items[i]);
    }
    // The joined text is converted as a whole, so `text` must return ISO-8859-1 and the caller
    // must not convert the result again.
    return utf8(out);
}

std::string optionalReal(double value, bool present) {
    return present ? realText(value) : std::string();
}

} // namespace

// When the extension is unknown, `format` keeps the value it had.
bool exportFormatOf(std::string_view path, CExportFormat& format) {
    if (endsWithNoCase(path, ".csv"))
        format = CExportFormat::csv;
    else if (endsWithNoCase(path, ".json"))
        format = CExportFormat::json;
    else
        return false;
    return true;
}

const char* exportExtension(CExportFormat format) {
    return format == CExportFormat::csv ? ".csv" : ".json";
}

CSequenceExport sequenceExport(CSimulationSession& session,
                               const std::vector<CExportExpression>& expressions) {
    CSequenceExport exported;
    TLV_SEQUENCE_INT* sequence = session.sequence();
    TLV_MODEL* engine = session.engineModel();
    // Without a sequence, a model or a first state the export is empty: even the expressions are
    // left out.
    if (sequence == nullptr || engine == nullptr || sequence->first == nullptr)
        return exported;
    const TLV_MODEL& model = *engine;
    CUserExpressions* user = session.expressions();
    for (const CExportExpression& e : expressions) {
        const bool known = user != nullptr && e.index != 0 && user->valid(e.index);
        // An expression that is not valid keeps its column, with domain 0, so column numbers match
        // the places in `expressions`.
        exported.expressions.push_back({e.text, known ? user->domain(e.index) : 0});
    }
    const std::vector<CRecordedStep> steps = session.recordedSteps();
    std::size_t position = 1;
    for (TLV_STATE* s = sequence->first; s != nullptr; s = s->successor, ++position) {
        // The cast is not checked at run time: it relies on the sequence holding only
        // TLV_STATE_INT objects.
        auto& state = static_cast<TLV_STATE_INT&>(*s);
        CExportState row;
        row.position = position;
        row.date = state.date;
        row.nextDate = state.nextDate;
        row.kind = state.stateKind;
        row.building = state.paused();
        // The value -1 marks a missing probability. Both writers test for >= 0 and show an empty
        // field or null instead.
        row.stepProbability = row.building ? -1.0 : state.stepProbability;
        row.cumulativeProbability = state.cumulativeProbability;
        // The first state has neither duration nor firings. For the others, `steps[0]` belongs to
        // the state at position 1, so the state at position 3 reads `steps[1]`. If fewer steps
        // were recorded, `fired` stays empty.
        if (state.predecessor != nullptr) {
            row.duration = state.date - state.predecessor->date;
            // What the predecessor fired, as the sequence recorded it when it was left.
            if (position >= 2 && position - 2 < steps.size())
                for (const CFiredTransition& fired : steps[position - 2].fired) {
                    const CSequenceTransition names =
                        session.transitionNames(fired.rule, fired.transition);
                    row.fired.push_back({names.rule, names.object, names.transition});
                }
        }
        // The first state has no predecessor and is compared with the model's reference values, so
        // its changes show how the sequence's start departs from them.
        const ATTR_VALUES& previous =
            state.predecessor != nullptr ? *state.predecessor : model.referenceValues;
        std::vector<const ATTRIBUTE_INFO*> differing;
        state.differingAttributes(previous, false, differing);
        for (const ATTRIBUTE_INFO* info : differing) {
            CExportChange change;
            // Object numbers start at 1, hence the subtraction. It is done without a test, so
            // every attribute listed by `differingAttributes` must belong to an object.
            change.object = symbolName(model, model.objects[info->object - 1].name);
            change.attribute = symbolName(model, info->name);
            change.value = exportValue(model, info->domain, state.storedValue(*info));
            change.previous = exportValue(model, info->domain, previous.storedValue(*info));
            row.changes.push_back(std::move(change));
        }
        for (const CExportExpression& e : expressions) {
            // One entry is added for each expression, evaluated or not, so that `values[i]` always
            // belongs to `expressions[i]`. The curves rely on this when they pick a column.
            CExportValue value;
            if (user != nullptr && e.index != 0 && user->valid(e.index)) {
                // The expression is evaluated in the state of this row, not in the session's
                // current one, and the value takes the domain this evaluation returns.
                const CUserValue evaluated = user->evaluate(e.index, state);
                // The neutral result of a failed evaluation is no value of the state.
                if (evaluated.ok)
                    value = exportValue(model, evaluated.domain, evaluated.value);
            }
            row.values.push_back(std::move(value));
        }
        exported.states.push_back(std::move(row));
        // Tested after the row is added, so the current state is the last one exported and any
        // successors it has are left out.
        if (s == sequence->current)
            break;
    }
    return exported;
}

std::string exportCsv(const CSequenceExport& exported) {
    // These names must stay in the order of the `appendField` calls in the loop over the states. A
    // new column needs a change in both places.
    static const char* const columns[] = {
        "position",         "date",
        "next_date",        "kind",
        "step_probability", "cumulative_probability",
        "duration",         "fired_rules",
        "fired_objects",    "fired_transitions",
        "changed_objects",  "changed_attributes",
        "changed_values",   "changed_previous",
    };
    std::string out;
    CSV_LINE line;
    for (const char* column : columns)
        appendField(line, column);
    for (const CSequenceExport::EXPRESSION& e : exported.expressions)
        appendField(line, utf8(e.text));
    // Every record ends with CR LF, the last one included, whereas the elements inside a list
    // field are separated by LF alone.
    out += line.text + "\r\n";
    for (const CExportState& state : exported.states) {
        line.clear();
        appendField(line, std::to_string(state.position));
        appendField(line, realText(state.date));
        // A negative next date means that there is none and leaves the field empty.
        appendField(line, optionalReal(state.nextDate, state.nextDate >= 0.0));
        appendField(line, kindWord(state));
        appendField(line, optionalReal(state.stepProbability, state.stepProbability >= 0.0));
        appendField(line, realText(state.cumulativeProbability));
        appendField(line, state.duration ? realText(*state.duration) : std::string());
        // The three columns of firings walk the same list in the same order, so the second line of
        // each describes the second firing. The four columns of changes are matched in the same
        // way.
        appendField(line, listField(state.fired, [](const CExportFiring& f) { return f.rule; }));
        appendField(line, listField(state.fired, [](const CExportFiring& f) { return f.object; }));
        appendField(line,
                    listField(state.fired, [](const CExportFiring& f) { return f.transition; }));
        appendField(line,
                    listField(state.changes, [](const CExportChange& c) { return c.object; }));
        appendField(line,
                    listField(state.changes, [](const CExportChange& c) { return c.attribute; }));
        appendField(line, listField(state.changes,
                                    [](const CExportChange& c) { return valueField(c.value); }));
        appendField(line, listField(state.changes,
                                    [](const CExportChange& c) { return valueField(c.previous); }));
        // These fields follow the fixed columns in the order of the expressions in the header.
        for (const CExportValue& value : state.values)
            appendField(line, utf8(valueField(value)));
        out += line.text + "\r\n";
    }
    return out;
}

std::string exportJson(const CSequenceExport& exported) {
    // The ordered JSON type keeps keys as they were inserted, so the order of the assignments
    // below is the order in the written text.
    JSON document = JSON::object();
    document["format"] = "talven-sequence-export";
    document["version"] = 1;
    document["model"] = utf8(exported.model);
    if (exported.name) {
        JSON sequence = JSON::object();
        sequence["name"] = utf8(*exported.name);
        // "OK" stands for a valid sequence and null for one whose validity is unknown; any other
        // text is the error.
        switch (exported.validity.state) {
        case SequenceValidity::State::valid:
            sequence["validity"] = "OK";
            break;
        case SequenceValidity::State::failed:
            sequence["validity"] = utf8(exported.validity.errorText);
            break;
        case SequenceValidity::State::unknown:
            sequence["validity"] = nullptr;
            break;
        }
        document["sequence"] = sequence;
    } else {
        document["sequence"] = nullptr;
    }
    JSON expressions = JSON::array();
    for (const CSequenceExport::EXPRESSION& e : exported.expressions) {
        JSON expression = JSON::object();
        expression["text"] = utf8(e.text);
        const char* domain = domainWord(e.domain);
        // Both branches build a JSON value, because a null `const char*` must not reach the string
        // constructor.
        expression["domain"] = domain == nullptr ? JSON(nullptr) : JSON(domain);
        expressions.push_back(expression);
    }
    document["expressions"] = expressions;
    JSON states = JSON::array();
    for (const CExportState& state : exported.states) {
        JSON s = JSON::object();
        s["position"] = state.position;
        s["date"] = realJson(state.date);
        s["next_date"] = state.nextDate >= 0.0 ? realJson(state.nextDate) : JSON(nullptr);
        s["kind"] = kindWord(state);
        s["step_probability"] =
            state.stepProbability >= 0.0 ? realJson(state.stepProbability) : JSON(nullptr);
        s["cumulative_probability"] = realJson(state.cumulativeProbability);
        s["duration"] = state.duration ? realJson(*state.duration) : JSON(nullptr);
        JSON fired = JSON::array();
        for (const CExportFiring& f : state.fired) {
            JSON firing = JSON::object();
            firing["rule"] = utf8(f.rule);
            firing["object"] = utf8(f.object);
            firing["transition"] = utf8(f.transition);
            fired.push_back(firing);
        }
        s["fired"] = fired;
        JSON changes = JSON::array();
        for (const CExportChange& c : state.changes) {
            JSON change = JSON::object();
            change["object"] = utf8(c.object);
            change["attribute"] = utf8(c.attribute);
            change["value"] = valueJson(c.value);
            change["previous"] = valueJson(c.previous);
            changes.push_back(change);
        }
        s["changes"] = changes;
        JSON values = JSON::array();
        // Values without a result are written as null rather than skipped, so an index here
        // matches the same index in "expressions".
        for (const CExportValue& value : state.values)
            values.push_back(valueJson(value));
        s["values"] = values;
        states.push_back(s);
    }
    document["states"] = states;
    // Every text was converted from ISO-8859-1, so nothing is left to replace.
    return document.dump(2, ' ', false, JSON::error_handler_t::replace) + "\n";
}

bool writeSequenceExport(const std::string& path, CExportFormat format,
                         const CSequenceExport& exported, ERROR_REPORTER& reporter) {
    // Done before anything can fail, so that the messages are registered when an error below is
    // reported.
    registerDebuggerMessages(reporter);
    // The whole text is built before the file is opened, so an exception thrown while building it
    // leaves the file untouched.
    const std::string text =
        format == CExportFormat::csv ? exportCsv(exported) : exportJson(exported);
    platform::REPLACED_FILE out;
    if (!out.open(path, true)) {
        reporter.report("ALL_error_in_create_file", platform::name_text(path).c_str());
        return false;
    }
    // A short write gives up the replacement, and `commit()` is not reached with a partial text.
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) {
        out.abandon();
        reporter.report("FS_write_error", platform::name_text(path).c_str());
        return false;
    }
    // The write counts as successful only once this returns true. `replaceFailed()` then tells a
    // file that could not be replaced from a failed write.
    if (!out.commit()) {
        reporter.report(out.replaceFailed() ? "FS_file_not_replaced" : "FS_write_error",
                        platform::name_text(path).c_str());
        return false;
    }
    return true;
}

// Position 7 of 120 with the name "Été 1" in CSV gives "007-Ete_1.csv". A name of which nothing is
// left gives "007.csv".
std::string exportFileName(std::size_t position, std::size_t count, const std::string& name,
                           CExportFormat format) {
    // ISO-8859-1 letters from 0xC0 on, without their accents; "_" for the two signs there.
    static const char* const plain[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "_", "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "_", "o", "u", "u", "u", "u", "y", "th", "y",
    };
    constexpr std::size_t longest = 64;
    std::string safe;
    // The bytes must be read as unsigned: where `char` is signed, accented letters would be
    // negative, fail the test against 0xC0 and all become "_".
    for (unsigned char c : name) {
        std::string piece;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.')
            piece = static_cast<char>(c);
        else if (c >= 0xC0)
            piece = plain[c - 0xC0];
        else
            piece = "_";
        // A "_" at the start is dropped too, so "  a  b" becomes "a_b". The loop is needed because
        // one letter can give two, such as "AE".
        for (char p : piece) {
            // Runs of replaced characters make one.
            if (p == '_' && (safe.empty() || safe.back() == '_'))
                continue;
            safe += p;
        }
    }
    // By now the text is plain ASCII, so the cut cannot split a character. It comes before the
    // trimming below, since it may itself leave a "_" or a dot at the end.
    if (safe.size() > longest)
        safe.resize(longest);
    while (!safe.empty() && (safe.back() == '_' || safe.back() == '.'))
        safe.pop_back();
    // Taking the larger of the two numbers keeps `width - number.size()` from wrapping when
    // `position` exceeds `count`. With a constant count, the padding makes names sort in sequence
    // order.
    const std::size_t width = std::to_string(count < position ? position : count).size();
    std::string number = std::to_string(position);
    number.insert(0, width - number.size(), '0');
    // The position comes first, so that no name starts with a dot or names a device.
    return number + (safe.empty() ? std::string() : "-" + safe) + exportExtension(format);
}
