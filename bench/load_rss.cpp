/// @file
/// Peak memory of one load: loads a model text (or reads a RIR file) once and prints the
/// process's peak resident size beside the file's size. With --dendrix, the same for one
/// fault-tree run on a generated chains model.
#include "bench_models.h"
#include "dendrix_case.h"
#include "rir/rir_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

double to_mb(long kb) {
    return kb / 1024.0 * 1.048576; // KiB to MB, to compare with the file's MB
}

/// The compilation and the parameter file are made in a child process: its peak is its own,
/// so the peak of this one is the run's and what the process held before it.
bool prepare_in_child(const std::string& path, const DENDRIX_CASE& files) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(prepare_dendrix_case(path, files) ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// A failed run is a result too: its line tells why, and how much memory it took to get there.
int measure_dendrix(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const DENDRIX_CASE files = dendrix_case(path);
    if (!prepare_in_child(path, files)) {
        remove_dendrix_case(files);
        std::printf("%s: dendrix run not measured: the model does not compile\n", name.c_str());
        return 1;
    }
    const long before = peak_kb();
    std::string reason;
    // The time of the run as the program makes it, in a process of its own: unlike the runs
    // repeated in one process, it takes its memory fresh from the system.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run_dendrix_case(files, reason);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = peak_kb();
    const long kept = resident_kb();
    const long gates = ok ? dendrix_gate_count(files) : -1;
    remove_dendrix_case(files);
    if (!ok) {
        for (char& c : reason)
            if (c == '\n')
                c = ' ';
        std::printf("%s: dendrix run failed, peak RSS %.1f MB, of which the run %.1f MB: %s\n",
                    name.c_str(), to_mb(peak), to_mb(peak - before), reason.c_str());
        return 1;
    }
    std::printf("%s: dendrix run, %ld gates, peak RSS %.1f MB, of which the run %.1f MB; "
                "resident after the run %.1f MB; run time %.1f ms\n",
                name.c_str(), gates, to_mb(peak), to_mb(peak - before), to_mb(kept), milliseconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dendrix") == 0)
        return measure_dendrix(argv[2]);
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: talven_load_rss MODEL.tv|MODEL.rir\n"
                             "       talven_load_rss --dendrix MODEL.tv\n");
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
    double peak_mb = to_mb(peak);
    double before_mb = to_mb(before);
    double kept_mb = to_mb(kept);
    std::printf("%s: file %.1f MB, peak RSS %.1f MB (%.2f x file), of which the load %.1f MB "
                "(%.2f x file); resident after the load %.1f MB\n",
                std::filesystem::path(path).filename().c_str(), file_mb, peak_mb, peak_mb / file_mb,
                peak_mb - before_mb, (peak_mb - before_mb) / file_mb, kept_mb);
    return 0;
}
