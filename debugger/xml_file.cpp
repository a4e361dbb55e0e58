/// @file
/// Safe replacement of the debugger's XML files.
#include "debugger/xml_file.h"

#include "debugger/debugger_messages.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"

#include <cstdio>

// Saves an XML document by filling a sibling file and swapping it in once it has been written and
// closed without error. A scoped object switches the process-wide writer settings for the write
// call alone and puts them back on exit. Control runs open, write, close, replace, and a step that
// fails reports one error and ends the save with false.
CXmlWriterMode::CXmlWriterMode()
    : pretty_(pretty_output), declare_(declare_encoding), utf8_(utf8_output) {
    pretty_output = true;
    declare_encoding = true;
    utf8_output = true;
}

CXmlWriterMode::~CXmlWriterMode() {
    pretty_output = pretty_;
    declare_encoding = declare_;
    utf8_output = utf8_;
}

std::string temporaryPathFor(const std::string& target) {
    return target + ".tmp";
}

bool writeXmlFile(const std::string& target, const XML_NODE& root, ERROR_REPORTER& reporter) {
    registerDebuggerMessages(reporter);
    std::string temporary = temporaryPathFor(target);
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        reporter.report("ALL_error_in_create_file", target.c_str());
        return false;
    }
    bool written;
    {
        // The inner block ends this object's life right after the write, so the previous settings
        // are back before the close and before anything is reported.
        CXmlWriterMode mode;
        written = root.write_document(out);
    }
    // A full disk may only show when the buffered tail is flushed by the close.
    written = std::fclose(out) == 0 && written;
    if (!written) {
        platform::remove_file(temporary);
        reporter.report("FS_write_error", target.c_str());
        return false;
    }
    if (!platform::replace_file(temporary, target)) {
        platform::remove_file(temporary);
        reporter.report("FS_file_not_replaced", target.c_str());
        return false;
    }
    return true;
}
