/// @file
/// Peak memory of one load: loads a model text (or reads a RIR file) once and prints the
/// process's peak resident size beside the file's size.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_models.h"
#include "rir/rir_file.h"

namespace {

long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

/// What is still resident once the load is over, to tell the peak from what the model keeps.
long resident_kb() {
    long pages = 0, resident = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return -1;
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(file);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: talven_load_rss MODEL.tv|MODEL.rir\n");
        return 2;
    }
    std::string path = argv[1];
    std::error_code error;
    double file_mb = static_cast<double>(std::filesystem::file_size(path, error)) / 1e6;
    if (error) {
        std::fprintf(stderr, "talven_load_rss: cannot read %s\n", path.c_str());
        return 1;
    }
    long before = peak_kb();
    bool ok;
    bool rir = std::filesystem::path(path).extension() == ".rir";
    // Held until the numbers are taken: the model is what the memory is for.
    auto container = rir ? nullptr : std::make_unique<PARSE_PARAM>();
    auto compiled = rir ? std::make_unique<RIR_MODEL>() : nullptr;
    if (rir)
        ok = read_rir(path.c_str(), *compiled);
    else
        ok = bench_load(*container, path);
    long peak = peak_kb();
    long kept = resident_kb();
    if (!ok) {
        std::fprintf(stderr, "talven_load_rss: %s does not load\n", path.c_str());
        return 1;
    }
    double peak_mb = peak / 1024.0 * 1.048576; // KiB to MB, to compare with the file's MB
    double before_mb = before / 1024.0 * 1.048576;
    double kept_mb = kept / 1024.0 * 1.048576;
    std::printf("%s: file %.1f MB, peak RSS %.1f MB (%.2f x file), of which the load %.1f MB "
                "(%.2f x file); resident after the load %.1f MB\n",
                std::filesystem::path(path).filename().c_str(), file_mb, peak_mb,
                peak_mb / file_mb, peak_mb - before_mb, (peak_mb - before_mb) / file_mb, kept_mb);
    return 0;
}
