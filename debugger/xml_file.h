/// @file
/// Writing the debugger's XML files: the writer's UTF-8 mode, and a replacement that never
/// leaves a half-written file behind.
#pragma once

#include <string>

class ERROR_REPORTER;
class XML_NODE;

/// Puts the process-wide XML writer settings in the debugger's mode (declaration, UTF-8,
/// one element per line) for its lifetime, and gives the previous settings back afterwards,
/// so that other writers of the process keep theirs.
class CXmlWriterMode {
public:
    CXmlWriterMode();
    ~CXmlWriterMode();
    CXmlWriterMode(const CXmlWriterMode&) = delete;
    CXmlWriterMode& operator=(const CXmlWriterMode&) = delete;

private:
    bool pretty_;
    bool declare_;
    bool utf8_;
};

/// Writes `root` as a document in the debugger's mode to a temporary file beside `target`,
/// then renames it over `target` (`platform::REPLACED_FILE`). On failure the previous
/// `target` is untouched, the temporary file is removed, one catalogued error names
/// `target`, and the result is false.
bool writeXmlFile(const std::string& target, const XML_NODE& root, ERROR_REPORTER& reporter);
