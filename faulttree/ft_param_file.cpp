/// @file
/// The parameter file reader.
#include "ft_param_file.h"

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "tree/ft_attribute_lookup.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

bool is(const XML_NODE& node, const char* name) {
    return std::strcmp(node.name_text(), name) == 0;
}

/// The mode codes shared by SIMPLIFICATION and COHERENCY; 0 for an unknown word.
std::int32_t mode_of(const char* value) {
    // The comparison is exact, case included: "totale" falls through to FT_MODE_UNSET, which the
    // callers take as a refused word rather than as a mode.
    if (std::strcmp(value, "AUCUNE") == 0)
        return FT_MODE_NONE;
    if (std::strcmp(value, "PARTIELLE") == 0)
        return FT_MODE_PARTIAL;
    if (std::strcmp(value, "TOTALE") == 0)
        return FT_MODE_TOTAL;
    return FT_MODE_UNSET;
}

/// The leading decimal number of the text, as the limits have always been read: no digits
/// read as 0 (no limit); beyond the integer range the nearest bound is taken.
std::int32_t decimal(const char* text) {
    // strtol sets errno on overflow but never clears it, so a stale ERANGE from an earlier call
    // would otherwise be taken for this one.
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // Where long is wider than int the comparison catches the overflow; where both have the same
    // size only ERANGE can. "99999999999" gives INT_MAX either way, and "12 abc" gives 12.
    if (value > INT_MAX || (errno == ERANGE && value > 0))
        return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0))
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

/// A device or a folder named as a document would be read for ever or not at all; a missing
/// file is left to the XML reader, which says so.
bool regular_or_missing(const char* path) {
    struct stat status;
    // stat follows symbolic links, so a link to a regular file is accepted. Any failure of stat,
    // not just a missing file, also gives true.
    return ::stat(path, &status) != 0 || S_ISREG(status.st_mode);
}

// Reads one document in a single pass, children in document order, into the caller's result. A
// refused value is reported and leaves its field as it was, and reading goes on so that later
// faults are reported too. ok_ carries the memory of a fault from one child to the next.
class PARAMETER_READER {
public:
    PARAMETER_READER(RIR_MODEL& model, FT_PARAM_FILE& result)
        : model_(model), result_(result), reporter_(process_reporter()) {}

    void read(const XML_NODE& root) {
        const char* prefix = root.attribute_text("PREFIX");
        if (*prefix == '\0') {
            reporter_.report("NO_PREFIX_DEFINED");
            return;
        }
        // The prefix is set before any child is read because read_test builds its lookup names
        // from it.
        params().prefix = model_.symbols.intern(prefix);
        prefix_ = prefix;
        for (std::size_t i = 0; i < root.child_count(); ++i)
            read_child(*root.child(i));
        // Without a name or a test the read fails: such a tree would replace the previous
        // outputs of a run that fails.
        if (params().treeName == 0 || result_.tests.empty())
            result_.outputTemplate.reset();
        // A document lacking both gets only the tree name message.
        if (params().treeName == 0)
            reporter_.report("NO_TREE_NAME_DEFINED");
        else if (result_.tests.empty())
            reporter_.report("NO_VAR_TEST_DEFINED");
        // Done after the loop because the two limits may come in either order. With maxHGates 10,
        // a maxSonsGate of 0 (no limit) or 20 becomes 10, while 4 stays 4. A maxHGates of 0 leaves
        // maxSonsGate alone.
        FT_PARAMS& p = params();
        if (p.maxHGates != 0 && (p.maxSonsGate == 0 || p.maxSonsGate > p.maxHGates))
            p.maxSonsGate = p.maxHGates;
    }

private:
    FT_PARAMS& params() { return result_.params; }

    // Takes what report returned: only a true result blocks a later template. ok_ is never set
    // back to true, so one fault holds for the rest of the document.
    void fail(bool error) {
        if (error)
            ok_ = false;
    }

    // An element name not matched here is skipped without a message. When a single-valued element
    // is repeated, the last accepted one wins.
    void read_child(const XML_NODE& child) {
        const char* value = child.value_text();
        const int line = child.line();
        if (is(child, "TREE_NAME")) {
            params().treeName = *value == '\0' ? 0 : model_.symbols.intern(value);
        } else if (is(child, "SIMPLIFICATION")) {
            if (std::int32_t mode = mode_of(value); mode != FT_MODE_UNSET)
                params().simplification = mode;
            else
                fail(reporter_.report("SIMPLIFICATION_VALUE_NOT_ALLOWED", line, value));
        } else if (is(child, "COHERENCY")) {
            if (std::int32_t mode = mode_of(value); mode != FT_MODE_UNSET)
                params().coherency = mode;
            else
                fail(reporter_.report("COHERENCY_VALUE_NOT_ALLOWED", line, value));
        } else if (is(child, "UNLOOP")) {
            if (std::strcmp(value, "VRAI") == 0 || std::strcmp(value, "TRUE") == 0)
                params().unloop = true;
            else if (std::strcmp(value, "FAUX") == 0 || std::strcmp(value, "FALSE") == 0)
                params().unloop = false;
            else
                fail(reporter_.report("UNLOOP_VALUE_NOT_ALLOWED", line, value));
        } else if (is(child, "MAX_SONS_GATE")) {
            read_limit(value, line, "MAX_SONS_GATE_TOO_SMALL", params().maxSonsGate);
        } else if (is(child, "MAX_H_GATES")) {
            read_limit(value, line, "MAX_H_GATES_TOO_SMALL", params().maxHGates);
        } else if (is(child, "MAX_V_GATES")) {
            read_limit(value, line, "MAX_V_GATES_TOO_SMALL", params().maxVGates);
        } else if (is(child, "LIST_GROUPS")) {
            for (std::size_t i = 0; i < child.child_count(); ++i)
                if (is(*child.child(i), "GROUP"))
                    read_group(*child.child(i));
        } else if (is(child, "COMMENT")) {
            // Starts from zero, not from the default of both bits: a COMMENT holding neither "RI"
            // nor "RO" turns both labels off. The codes are searched for anywhere in the text, so
            // separators and order don't matter.
            std::int32_t comment = 0;
            if (std::strstr(value, "RI") != nullptr)
                comment |= FT_COMMENT_INTERACTION;
            if (std::strstr(value, "RO") != nullptr)
                comment |= FT_COMMENT_OCCURRENCE;
            params().comment = comment;
        } else if (is(child, "TEST_VARIABLE")) {
            read_test(child);
        } else if (is(child, "CONFIG_FILE")) {
            read_config_file(value);
        } else if (is(child, "FORMAT")) {
            // Any text other than "ZR5" selects the plain form without a message.
            params().zr5Format = std::strcmp(value, "ZR5") == 0;
        } else if (is(child, "TREE")) {
            // A deep enough life is needed here: the node belongs to the document being read,
            // which read_parameter_file drops on return, so the result keeps a copy.
            if (ok_)
                result_.outputTemplate = child.copy();
        }
    }

    // Accepts 0 (no limit) and anything from 2 up. 1 and negative numbers are reported and the
    // former limit stays. Text without digits reads as 0 and so lifts the limit.
    void read_limit(const char* value, int line, const char* tooSmall, std::int32_t& limit) {
        std::int32_t n = decimal(value);
        if (n == 0 || n >= 2)
            limit = n;
        else
            fail(reporter_.report(tooSmall, line));
    }

    void read_group(const XML_NODE& group) {
        const char* name = group.value_text();
        if (std::strcmp(name, "TOUT") == 0)
            name = model_keyword_catalogue().text_of("TLV0_group_all");
        else if (std::strcmp(name, "SANS_NOM") == 0)
            name = model_keyword_catalogue().text_of("TLV0_group_without_name");
        // Looked up, not interned: a group name the model doesn't hold must come back as 0 to be
        // reported, and must not be added to the symbol table.
        SYMBOL symbol = *name == '\0' ? 0 : model_.symbols.find(name);
        if (symbol == 0)
            fail(reporter_.report("TLV_unknown_group", name));
        else
            result_.groups.push_back(symbol);
    }

    /// A name is looked for with the tree prefix first, so that a parameter file may name the
    /// tree's own objects and flags without it.
    SYMBOL prefixed(const char* name) const {
        SYMBOL symbol = model_.symbols.find(prefix_ + name);
        return symbol != 0 ? symbol : model_.symbols.find(name);
    }

    // Gives the attribute's number from 1, or 0 when the object has none of that name. `object`
    // must be a valid number from 1, since the lookup indexes the table with object - 1. Returning
    // true from the visitor stops at the first match, so index 0 gives 1.
    RECORD_NUMBER attribute_number(RECORD_NUMBER object, SYMBOL name) {
        RECORD_NUMBER number = 0;
        if (name != 0)
            attributes_.forEach(model_.objects, object, name, [&](std::size_t i) {
                number = static_cast<RECORD_NUMBER>(i + 1);
                return true;
            });
        return number;
    }

    void read_test(const XML_NODE& test) {
        const int line = test.line();
        const char* object = test.attribute_text("OBJECT");
        const char* variable = test.attribute_text("VARIABLE");
        if (*object == '\0') {
            fail(reporter_.report("NO_OBJECT_DEFINED_IN_TEST", line));
            return;
        }
        if (*variable == '\0') {
            fail(reporter_.report("NO_VAR_DEFINED_IN_TEST", line));
            return;
        }
        RECORD_NUMBER number = 0;
        // A prefixed name may exist as a symbol without naming an object, so the plain name is
        // tried whenever no object was found, not just when the symbol is unknown. With prefix
        // "P_", OBJECT "A" tries "P_A", then "A".
        if (SYMBOL name = model_.symbols.find(prefix_ + object); name != 0)
            number = model_.object_number(name);
        if (number == 0)
            if (SYMBOL name = model_.symbols.find(object); name != 0)
                number = model_.object_number(name);
        if (number == 0) {
            fail(reporter_.report("NO_GOOD_OBJECT_NAME_IN_TEST", line, object));
            return;
        }
        SYMBOL attribute = model_.symbols.find(prefix_ + variable);
        // The same fallback, judged on this object's attributes: a prefixed symbol that belongs
        // only to another object doesn't stop the plain name from being tried.
        if (attribute_number(number, attribute) == 0) {
            attribute = model_.symbols.find(variable);
            if (attribute_number(number, attribute) == 0) {
                fail(reporter_.report("NO_GOOD_VAR_NAME_IN_TEST", line, object, variable));
                return;
            }
        }
        // Tests keep document order, and a repeated test is stored again. Whether the attribute is
        // boolean is not checked here; the builder's build returns false for one that is not.
        result_.tests.push_back(VARIABLE_TEST{number, attribute});
    }

    void read_config_file(const char* path) {
        // Recorded before any check, so the name is kept even when the file can't be read.
        result_.configFile = path;
        if (!regular_or_missing(path)) {
            fail(reporter_.report("ALL_error_in_open_file", platform::name_text(path).c_str()));
            return;
        }
        XML_PARSER parser(reporter_);
        // Only errors added by this load count, hence the comparison with the count taken just
        // before it. The file is parsed even after an earlier fault, so that its own errors get
        // reported.
        const int errors = reporter_.total_error_count();
        const bool read = parser.load_file(path) && reporter_.total_error_count() == errors;
        if (!read) {
            // The reader has reported why; what follows must not take a template either.
            ok_ = false;
            return;
        }
        if (ok_)
            result_.outputTemplate = parser.root()->copy();
    }

    RIR_MODEL& model_;
    FT_PARAM_FILE& result_;
    ERROR_REPORTER& reporter_;
    std::string prefix_;
    // Keeps an index per large object between tests, so the attributes of the model's objects must
    // not change while this reader is in use.
    FT_ATTRIBUTE_LOOKUP attributes_;
    bool ok_ = true; // no error reported yet
};

} // namespace

void read_parameter_document(const XML_NODE& root, RIR_MODEL& model, FT_PARAM_FILE& result) {
    // A new reader each time, so ok_ starts true. The result is not cleared first: groups and
    // tests are appended to what it already holds.
    PARAMETER_READER(model, result).read(root);
}

void read_parameter_file(const char* path, RIR_MODEL& model, FT_PARAM_FILE& result) {
    ERROR_REPORTER& reporter = process_reporter();
    if (!regular_or_missing(path)) {
        reporter.report("ALL_error_in_open_file", platform::name_text(path).c_str());
        return;
    }
    XML_PARSER parser(reporter);
    // Errors reported before this call don't prevent the reading; a load that succeeds but reports
    // an error does, and the result is then left untouched.
    const int errors = reporter.total_error_count();
    if (!parser.load_file(path) || reporter.total_error_count() != errors ||
        parser.root() == nullptr)
        return;
    read_parameter_document(*parser.root(), model, result);
}
