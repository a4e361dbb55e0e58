/// @file
/// Program version from the build.
#include "foundations/version.h"

#include "foundations/platform/platform.h"
#include "foundations/version_info.h"

#include <cstdio>

namespace {

std::string four_numbers() {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", TALVEN_VERSION_MAJOR + 0,
                  TALVEN_VERSION_MINOR + 0, TALVEN_VERSION_PATCH + 0, TALVEN_VERSION_TWEAK + 0);
    return buffer;
}

} // namespace

const std::string& program_version() {
    static const std::string version = four_numbers();
    return version;
}

bool file_version_info(const char* program_file, std::string& file_version,
                       std::string& legal_notice) {
    // Program files carry no version resource here: only the running program (whose version
    // is compiled in) is known.
    if (program_file == nullptr || platform::same_file(program_file, platform::executable_path())) {
        file_version = program_version();
        legal_notice = TALVEN_LEGAL_NOTICE;
        return true;
    }
    file_version = "unknown";
    legal_notice = "unknown";
    return false;
}
