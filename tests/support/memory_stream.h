/// @file
/// A FILE stream writing into memory, so that tests read back exactly what was written.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class MEMORY_STREAM {
public:
    MEMORY_STREAM() : file_(open_memstream(&buffer_, &size_)) {}
    ~MEMORY_STREAM() {
        std::fclose(file_);
        std::free(buffer_);
    }
    MEMORY_STREAM(const MEMORY_STREAM&) = delete;
    MEMORY_STREAM& operator=(const MEMORY_STREAM&) = delete;

    std::FILE* file() const { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};
