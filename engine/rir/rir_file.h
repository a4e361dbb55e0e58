/// @file
/// Writing and reading compiled model (RIR) files.
#pragma once

#include "frontend/model/parse_param.h"
#include "rir/rir_model.h"

#include <cstdio>

/// A binary file stream; whole-byte reads and writes and absolute positioning.
class BINFILE {
public:
    BINFILE() = default;
    ~BINFILE() { close(); }
    BINFILE(const BINFILE&) = delete;
    BINFILE& operator=(const BINFILE&) = delete;

    /// `mode` is "rb" or "wb".
    bool open(const char* path, const char* mode);
    bool close();
    bool is_open() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }

    bool seek(long offset);
    long tell() const;
    /// Size of the file in bytes; -1 when unknown.
    long size() const;
    bool read(void* data, std::size_t size);
    bool write(const void* data, std::size_t size);

private:
    std::FILE* file_ = nullptr;
};

/// Writes the verified model to `path`. The file is written beside the target under another
/// name and renamed over it at the end, so a failed or interrupted write never leaves a
/// truncated file where a good one was. Failures are reported; nothing is left behind.
bool write_rir(const PARSE_PARAM& model, const char* path);

/// Reads the sections of an opened file into an empty model. Fails without a message of its
/// own (callers report with theirs) on a wrong header and on any count, reference or length
/// that the file does not hold.
bool read_rir(BINFILE& file, RIR_MODEL& model);

/// True when `bytes`, the start of a file, begin as a RIR file's header does (its three
/// format numbers and its count of sections): the other programs can then tell that they were
/// given a compiled model instead of what they read.
bool is_rir_header(const void* bytes, std::size_t size);

/// Convenience: opens `path` and reads it.
bool read_rir(const char* path, RIR_MODEL& model);

/// Reads the optional sections 4 and 12 when the directory lists them.
bool read_rir_optional_sections(BINFILE& file, RIR_MODEL& model);
