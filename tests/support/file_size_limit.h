/// @file
/// A full disk for tests: past a size, every write into a file fails, even for root.
#pragma once

#include <csignal>
#include <sys/resource.h>

/// While it lives, a write that would take a file past `bytes` fails with EFBIG, as a full
/// disk makes it fail, instead of stopping the process.
class FILE_SIZE_LIMIT {
public:
    explicit FILE_SIZE_LIMIT(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FILE_SIZE_LIMIT() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FILE_SIZE_LIMIT(const FILE_SIZE_LIMIT&) = delete;
    FILE_SIZE_LIMIT& operator=(const FILE_SIZE_LIMIT&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
};
