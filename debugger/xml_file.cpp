/// @file
/// Safe replacement of the debugger's XML files.
#include "debugger/xml_file.h"

#include "debugger/debugger_messages.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"

// The initializers copy the three process-wide settings before the body overwrites them; assigning
// first would lose the values to give back.
CXmlWriterMode::CXmlWriterMode()
    : pretty_(pretty_output), declare_(declare_encoding), utf8_(utf8_output) {
    pretty_output = true;
    declare_encoding = true;
    utf8_output = true;
}

// Restoring the saved values, not fixed defaults, lets these objects nest.
CXmlWriterMode::~CXmlWriterMode() {
    pretty_output = pretty_;
    declare_encoding = declare_;
    utf8_output = utf8_;
}

bool writeXmlFile(const std::string& target, const XML_NODE& root, ERROR_REPORTER& reporter) {
    // Registered first, so the keys reported below are known even if opening fails.
    registerDebuggerMessages(reporter);
    platform::REPLACED_FILE out;
    if (!out.open(target, true)) {
        reporter.report(out.readOnly() ? "ALL_read_only_file" : "ALL_error_in_create_file",
                        platform::name_text(target).c_str());
        return false;
    }
    bool written;
    {
        // The inner block ends the mode before the commit and any report, and its destructor also
        // restores the settings if writing throws.
        CXmlWriterMode mode;
        written = root.write_document(out.stream());
    }
    if (!written) {
        out.abandon();
        reporter.report("FS_write_error", platform::name_text(target).c_str());
        return false;
    }
    // A complete write can still fail here, while target is being replaced.
    if (!out.commit()) {
        reporter.report(out.replaceFailed() ? "FS_file_not_replaced" : "FS_write_error",
                        platform::name_text(target).c_str());
        return false;
    }
    return true;
}
