/// @file
/// The current simulation sequence as a data file, one record per state: as CSV (RFC 4180,
/// UTF-8) or as one JSON document. Both formats, their columns and their schema are described
/// in docs/sequence-export.md. The window's export action and the console tool write through
/// the same functions.
#pragma once

#include "debugger/sequence_file.h"
#include "debugger/user_expression.h"
#include "foundations/process.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSimulationSession;

enum class CExportFormat { csv, json };

/// The format a file name asks for by its extension (.csv or .json, in any case); false for
/// any other name.
bool exportFormatOf(std::string_view path, CExportFormat& format);
const char* exportExtension(CExportFormat format);

/// One value of an exported state: an attribute's or an expression's.
struct CExportValue {
    bool present = false; ///< false: no value (not evaluated, refused, or of no written domain)
    std::int32_t domain = 0;
    ValueRecord value;
    std::string symbol; ///< the symbol's name, for a symbolic value
};

/// A transition fired to reach a state.
struct CExportFiring {
    std::string rule;
    std::string object;
    std::string transition;
};

/// An attribute whose value differs from the previous state's (from its initial value in
/// the first state).
struct CExportChange {
    std::string object;
    std::string attribute;
    CExportValue value;
    CExportValue previous;
};

/// One state of the sequence; texts are ISO-8859-1.
struct CExportState {
    std::size_t position = 0; ///< 1 for the first state
    double date = 0.0;
    double nextDate = -1.0;        ///< negative: no next event
    std::int32_t kind = 0;         ///< STATE_KIND
    bool building = false;         ///< an advance is paused in it
    double stepProbability = -1.0; ///< negative: not defined
    double cumulativeProbability = 0.0;
    /// The time spent in the previous state before `fired` fired; none for the first state.
    std::optional<double> duration;
    std::vector<CExportFiring> fired;
    std::vector<CExportChange> changes;
    /// One per expression of the export, in its order.
    std::vector<CExportValue> values;
};

/// An expression of the evaluation tool: its text as typed and its index in the session's
/// user expressions (0 for a text that was refused: it gets no values).
struct CExportExpression {
    std::string text;
    std::size_t index = 0;
};

/// What is written: the states and what is known of the sequence.
struct CSequenceExport {
    /// The model file's name, without its folders; empty when unknown.
    std::string model;
    /// The sequence's name and validity, when the states replay a recorded sequence.
    std::optional<std::string> name;
    SequenceValidity validity;
    struct EXPRESSION {
        std::string text;
        std::int32_t domain = 0; ///< 0 when the text was refused
    };
    std::vector<EXPRESSION> expressions;
    std::vector<CExportState> states;
};

/// The states of the session's current sequence, from its first state to the current one,
/// with the values of `expressions` in each. Empty without a simulation.
CSequenceExport sequenceExport(CSimulationSession& session,
                               const std::vector<CExportExpression>& expressions = {});

/// The export's text in UTF-8: CSV with CRLF line ends and a header row, or a JSON document.
std::string exportCsv(const CSequenceExport& exported);
std::string exportJson(const CSequenceExport& exported);

/// Writes the export to `path` in `format`, replacing the file; a failed write keeps the
/// previous file and is reported.
bool writeSequenceExport(const std::string& path, CExportFormat format,
                         const CSequenceExport& exported,
                         ERROR_REPORTER& reporter = process_reporter());

/// The name of the export file of the sequence at `position` (from 1) among `count`, named
/// `name` (ISO-8859-1): the position, zero-padded to the width of `count`, then the name made
/// safe for any file system (ASCII letters, digits, '-', '_' and '.' only, accented letters
/// without their accents, other characters as '_', at most 64 of them), then the extension.
std::string exportFileName(std::size_t position, std::size_t count, const std::string& name,
                           CExportFormat format);
