/// @file
/// Each reader of outside input run on bytes through its real entry, as the fuzz targets run
/// it, with what it reported collected.
#pragma once

#include <string>

/// What one run gave.
struct READER_RUN {
    bool ok = false;
    int errors = 0;       ///< errors reported during the run
    std::string messages; ///< the reports, in English
};

/// The readers, by the name of their fuzz target and fixture folder.
enum class READER { model, expression, xml, rir, sequence, configuration };
const char* reader_name(READER reader);

/// `load` on a file holding the bytes.
READER_RUN run_model(const std::string& bytes);
/// The bytes as a user expression, parsed, checked and compiled against each example model
/// (French, then English) and forgotten; ok when both accepted it.
READER_RUN run_expression(const std::string& bytes);
/// The XML reader on the bytes as a document's text.
READER_RUN run_xml(const std::string& bytes);
/// `read_rir` and the optional sections on a file holding the bytes, then the text of every
/// expression of a model that was read.
READER_RUN run_rir(const std::string& bytes);
/// `loadSequenceFile` on a file holding the bytes.
READER_RUN run_sequence(const std::string& bytes);
/// The bytes as the user's configuration file, loaded; then read as the system file and the
/// merged configuration saved into a folder of its own. ok when the save succeeded.
READER_RUN run_configuration(const std::string& bytes);

READER_RUN run_reader(READER reader, const std::string& bytes);

/// True when some report names a key that no table registers.
bool has_uncatalogued_report(const std::string& messages);
