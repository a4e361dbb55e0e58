/// @file
/// Fuzz target: an XML document through the reader that every XML file of the system uses.
#include "foundations/process.h"
#include "foundations/xml.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_begin();
    {
        XML_PARSER parser(process_reporter());
        parser.load_text("fuzz.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    }
    // The table of XML texts only grows in a program; emptied here so that memory stays
    // bounded over millions of inputs, each of which starts from the same state.
    xml_symbols().clear();
    fuzz_end();
    return 0;
}
