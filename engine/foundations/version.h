/// @file
/// The program version and legal notice, taken from the build.
#pragma once

#include <string>

/// "a.b.c.d", computed once.
const std::string& program_version();

/// The file version ("a.b.c.d") and legal notice of a program file; null means the running
/// program. Files that carry no version of this build give "unknown" twice and false.
bool file_version_info(const char* program_file, std::string& file_version,
                       std::string& legal_notice);
