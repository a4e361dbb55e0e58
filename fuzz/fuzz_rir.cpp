/// @file
/// Fuzz target: a compiled model file through the reader both programs use, its optional
/// sections, and the text of every expression of a file the reader accepts, which walks the
/// references the reader promises to have checked. Mutations mostly change one section at a
/// time, keeping the directory right.
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "fuzz_support.h"
#include "rir/rir_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

std::string input_path;

constexpr std::size_t header_size = 128;
constexpr int sections = RIR_DIRECTORY::section_count;

std::uint32_t word(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_word(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// Mutates the bytes of one section and lays the sections out again behind the header, so
/// that most mutants keep a directory the reader accepts and reach the sections' contents.
/// Falls back to plain mutation when the directory does not describe the file.
std::size_t mutate_one_section(std::uint8_t* data, std::size_t size, std::size_t max_size,
                               unsigned seed) {
    if (size < header_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::vector<std::uint8_t>> parts(sections);
    for (int i = 0; i < sections; ++i) {
        std::uint64_t offset = word(data + 16 + 8 * i);
        std::uint64_t length = word(data + 20 + 8 * i);
        if (offset + length > size)
            return LLVMFuzzerMutate(data, size, max_size);
        parts[i].assign(data + offset, data + offset + length);
    }
    std::vector<int> filled;
    for (int i = 0; i < sections; ++i)
        if (!parts[i].empty())
            filled.push_back(i);
    if (filled.empty() || seed % 8 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::uint8_t>& part = parts[filled[seed / 8 % filled.size()]];
    std::size_t others = header_size;
    for (const auto& p : parts)
        others += p.size();
    others -= part.size();
    if (others >= max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::size_t room = max_size - others;
    std::size_t length = part.size();
    part.resize(std::max(room, length));
    part.resize(LLVMFuzzerMutate(part.data(), length, room));
    std::size_t at = header_size;
    for (int i = 0; i < sections; ++i) {
        put_word(data + 16 + 8 * i, static_cast<std::uint32_t>(parts[i].empty() ? 0 : at));
        put_word(data + 20 + 8 * i, static_cast<std::uint32_t>(parts[i].size()));
        std::copy(parts[i].begin(), parts[i].end(), data + at);
        at += parts[i].size();
    }
    return at;
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return mutate_one_section(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader takes a file; a memory-backed folder keeps that cheap when there is one.
    std::string dir = platform::file_writable("/dev/shm") ? "/dev/shm" : platform::temp_dir();
    input_path = platform::join_path(dir, "talven_fuzz_" + std::to_string(::getpid()) + ".rir");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(input_path.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();
    fuzz_begin();
    BINFILE file;
    RIR_MODEL model;
    if (file.open(input_path.c_str(), "rb") && read_rir(file, model) &&
        read_rir_optional_sections(file, model)) {
        for (EXPR_NUMBER n = 1; n <= model.expressions.size(); ++n)
            (void)model.expressions.text(n);
    }
    file.close();
    // Removed after each input rather than at exit, which a finding skips.
    platform::remove_file(input_path);
    fuzz_end();
    return 0;
}
