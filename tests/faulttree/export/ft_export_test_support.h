/// @file
/// Reading the exported documents back in the tests: the MEF document as XML nodes, its
/// formulas as text and as boolean functions, and the outside validators when installed.
#pragma once

#include "ft_dot.h"
#include "ft_export_messages.h"
#include "ft_mef.h"
#include "ft_tree_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

/// Reads a file under tests/fixtures (the path relative to it) into `text`; false when it
/// cannot be opened.
inline bool read_fixture_file(const std::string& relative, std::string& text) {
    std::ifstream in(std::string(FIXTURES_DIR) + "/" + relative, std::ios::binary);
    const bool opened = in.good();
    std::ostringstream read;
    if (opened)
        read << in.rdbuf();
    text = read.str();
    return opened;
}

/// The text of a fixture file under tests/fixtures/faulttree/export.
inline std::string export_fixture(const std::string& name) {
    std::string text;
    EXPECT_TRUE(read_fixture_file("faulttree/export/" + name, text)) << name;
    return text;
}

/// The options of the examples' parameter file: prefix "FT_", total simplification, partial
/// coherency, loops cut.
inline TREE_OPTIONS parameter_file_options() {
    TREE_OPTIONS options;
    options.prefix = "FT_";
    options.simplification = FT_MODE_TOTAL;
    options.coherency = FT_MODE_PARTIAL;
    options.unloop = true;
    return options;
}

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

/// The children of `node` named `name`.
inline std::vector<const XML_NODE*> children_named(const XML_NODE& node, const std::string& name) {
    std::vector<const XML_NODE*> out;
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (name == node.child(i)->name_text())
            out.push_back(node.child(i));
    return out;
}

inline const XML_NODE* child_named(const XML_NODE& node, const std::string& name) {
    const std::vector<const XML_NODE*> all = children_named(node, name);
    return all.empty() ? nullptr : all.front();
}

/// The value of the <attribute> named `name` inside the <attributes> of a definition; "" when
/// absent.
inline std::string mef_attribute(const XML_NODE& definition, const std::string& name) {
    const XML_NODE* attributes = child_named(definition, "attributes");
    if (attributes == nullptr)
        return "";
    for (const XML_NODE* a : children_named(*attributes, "attribute"))
        if (name == a->attribute_text("name"))
            return a->attribute_text("value");
    return "";
}

/// The definitions of a document by kind ("define-gate", "define-basic-event",
/// "define-house-event"), keyed by name.
struct MEF_CONTENT {
    const XML_NODE* faultTree = nullptr;
    std::map<std::string, const XML_NODE*> gates;
    std::map<std::string, const XML_NODE*> basicEvents;
    std::map<std::string, const XML_NODE*> houseEvents;
    std::vector<std::string> gateOrder;
    std::vector<std::string> eventOrder;

    explicit MEF_CONTENT(const XML_NODE& document) {
        EXPECT_STREQ(document.name_text(), "opsa-mef");
        const std::vector<const XML_NODE*> trees = children_named(document, "define-fault-tree");
        EXPECT_EQ(trees.size(), 1u);
        if (!trees.empty())
            faultTree = trees.front();
        if (faultTree != nullptr)
            for (const XML_NODE* g : children_named(*faultTree, "define-gate")) {
                EXPECT_EQ(gates.count(g->attribute_text("name")), 0u) << g->attribute_text("name");
                gates[g->attribute_text("name")] = g;
                gateOrder.push_back(g->attribute_text("name"));
            }
        for (const XML_NODE* data : children_named(document, "model-data")) {
            for (const XML_NODE* e : children_named(*data, "define-basic-event")) {
                basicEvents[e->attribute_text("name")] = e;
                eventOrder.push_back(e->attribute_text("name"));
            }
            for (const XML_NODE* e : children_named(*data, "define-house-event")) {
                houseEvents[e->attribute_text("name")] = e;
                eventOrder.push_back(e->attribute_text("name"));
            }
        }
    }

    /// The formula element of a gate: its last child, after label and attributes.
    const XML_NODE* formula(const std::string& gate) const {
        const auto it = gates.find(gate);
        if (it == gates.end() || it->second->child_count() == 0)
            return nullptr;
        return it->second->child(it->second->child_count() - 1);
    }

    /// The value expression of a basic event: its last child when it is not the attributes.
    const XML_NODE* expression(const std::string& event) const {
        const auto it = basicEvents.find(event);
        if (it == basicEvents.end() || it->second->child_count() == 0)
            return nullptr;
        const XML_NODE* last = it->second->child(it->second->child_count() - 1);
        const std::string name = last->name_text();
        return name == "attributes" || name == "label" ? nullptr : last;
    }

    /// The basic event standing for the transition of an object (original names).
    std::string eventOf(const std::string& object, const std::string& transition) const {
        for (const auto& [name, e] : basicEvents)
            if (mef_attribute(*e, "object") == object &&
                mef_attribute(*e, "transition") == transition)
                return name;
        return "";
    }
};

/// A formula as compact text: "or(gate:G,not(basic-event:E))", "atleast2(...)",
/// "constant:true".
inline std::string formula_text(const XML_NODE& f) {
    const std::string name = f.name_text();
    if (name == "gate" || name == "basic-event" || name == "house-event")
        return name + ":" + f.attribute_text("name");
    if (name == "constant")
        return name + ":" + f.attribute_text("value");
    std::string out = name;
    if (name == "atleast")
        out += f.attribute_text("min");
    out += "(";
    for (std::size_t i = 0; i < f.child_count(); ++i)
        out += (i == 0 ? "" : ",") + formula_text(*f.child(i));
    return out + ")";
}

/// The document read as a boolean function of the failures ("object.transition") that
/// `fired` holds.
class MEF_FUNCTION {
public:
    explicit MEF_FUNCTION(const MEF_CONTENT& content) : content_(content) {}

    bool gate(const std::string& name, const std::map<std::string, bool>& fired) const {
        known_.clear();
        const XML_NODE* f = content_.formula(name);
        EXPECT_NE(f, nullptr) << name;
        return f != nullptr && value(*f, fired, 0);
    }

private:
    bool value(const XML_NODE& f, const std::map<std::string, bool>& fired, int depth) const {
        if (depth > 200) {
            ADD_FAILURE() << "formula too deep: a cycle";
            return false;
        }
        const std::string name = f.name_text();
        if (name == "constant")
            return std::string(f.attribute_text("value")) == "true";
        if (name == "gate")
            return gate(f.attribute_text("name"), fired, depth + 1);
        if (name == "basic-event") {
            const auto it = content_.basicEvents.find(f.attribute_text("name"));
            EXPECT_NE(it, content_.basicEvents.end()) << "undefined " << f.attribute_text("name");
            if (it == content_.basicEvents.end())
                return false;
            const std::string key = mef_attribute(*it->second, "object") + "." +
                                    mef_attribute(*it->second, "transition");
            const auto v = fired.find(key);
            EXPECT_NE(v, fired.end()) << "unknown failure " << key;
            return v != fired.end() && v->second;
        }
        if (name == "house-event") {
            const auto it = content_.houseEvents.find(f.attribute_text("name"));
            EXPECT_NE(it, content_.houseEvents.end());
            const XML_NODE* c =
                it == content_.houseEvents.end() ? nullptr : child_named(*it->second, "constant");
            return c != nullptr && std::string(c->attribute_text("value")) == "true";
        }
        if (name == "not") {
            EXPECT_EQ(f.child_count(), 1u);
            return !value(*f.child(0), fired, depth + 1);
        }
        int count = 0;
        for (std::size_t i = 0; i < f.child_count(); ++i)
            count += value(*f.child(i), fired, depth + 1) ? 1 : 0;
        const int n = static_cast<int>(f.child_count());
        EXPECT_GT(n, 0) << name;
        if (name == "or")
            return count > 0;
        if (name == "and")
            return count == n;
        if (name == "atleast")
            return count >= std::atoi(f.attribute_text("min"));
        ADD_FAILURE() << "unexpected formula " << name;
        return false;
    }
    bool gate(const std::string& name, const std::map<std::string, bool>& fired, int depth) const {
        // A gate shared by many others is evaluated once: a walk without memory would take
        // time exponential in the depth of the sharing.
        const auto known = known_.find(name);
        if (known != known_.end())
            return known->second;
        const XML_NODE* f = content_.formula(name);
        EXPECT_NE(f, nullptr) << name;
        const bool v = f != nullptr && value(*f, fired, depth);
        known_.emplace(name, v);
        return v;
    }

    const MEF_CONTENT& content_;
    mutable std::map<std::string, bool> known_; // the gates of the current evaluation
};

/// Whether a program can be started from the shell.
inline bool program_available(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/// Runs a shell command; gives its exit status and, in `output`, what it wrote on both
/// streams.
inline int run_command(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline const char* const MEF_SCHEMA = "/usr/share/scram/input.rng";

/// Why the schema validation cannot run here; "" when it can.
inline std::string mef_validation_unavailable() {
    if (!platform::file_exists(MEF_SCHEMA))
        return std::string("the MEF schema ") + MEF_SCHEMA +
               " is not installed (Debian package scram)";
    if (!program_available("xmllint"))
        return "xmllint is not installed (Debian package libxml2-utils)";
    return "";
}

/// xmllint's verdict on a MEF file: "" when it validates, its messages otherwise.
inline std::string mef_validation_errors(const std::string& path) {
    std::string output;
    const int status = run_command(
        std::string("xmllint --noout --relaxng ") + MEF_SCHEMA + " '" + path + "'", output);
    return status == 0 ? std::string() : output.empty() ? std::string("failed") : output;
}

/// A file path private to this test program.
inline std::string export_temp_path(const std::string& name) {
    return engine_temp_path(("export_" + name).c_str());
}
