/// @file
/// The working copies of the compiled model that the console companion makes for itself:
/// in a folder no one else can enter, gone once the model is loaded and when the program is
/// stopped, never written into a pipe or a file another user left in the temporary folder.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string example = std::string(TALVEN_SOURCE_DIR) + "/examples/pumps.tv";

/// A program run with its standard input and output on pipes, its temporary folder given.
class CHILD {
public:
    /// `ready` runs in the parent with the child's process id before the program starts.
    CHILD(const std::vector<std::string>& args, const std::string& tmpdir,
          const std::function<void(pid_t)>& ready = {}) {
        int in[2], out[2], go[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(go) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            for (int fd : {in[0], in[1], out[0], out[1], go[1]})
                ::close(fd);
            char byte;
            if (::read(go[0], &byte, 1) != 1)
                ::_exit(97);
            ::close(go[0]);
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            ::setenv("MMI_SIMU", "1", 1);
            ::umask(022);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(98);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(go[0]);
        input_ = in[1];
        output_ = out[0];
        if (ready)
            ready(pid_);
        (void)::write(go[1], "g", 1);
        ::close(go[1]);
    }
    ~CHILD() {
        if (input_ >= 0)
            ::close(input_);
        if (output_ >= 0)
            ::close(output_);
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void send(const std::string& line) { (void)::write(input_, line.data(), line.size()); }
    /// Waits up to 20 seconds for `text` in the output.
    bool waitFor(const std::string& text) {
        for (int waited = 0; text_.find(text) == std::string::npos && waited < 200; ++waited) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(output_, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                text_.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return text_.find(text) != std::string::npos;
    }
    /// Sends `signal` (none for 0) and gives how the program ended.
    int stop(int signal) {
        if (signal != 0)
            ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string text_;
    bool ended_ = false;
};

class WORKING_FILES_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        tmpdir = (std::filesystem::temp_directory_path() /
                  ("talven_working_" + std::to_string(::getpid())))
                     .string();
        std::filesystem::remove_all(tmpdir);
        std::filesystem::create_directories(tmpdir);
    }
    void TearDown() override { std::filesystem::remove_all(tmpdir); }
    std::vector<std::string> left() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmpdir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string tmpdir;
};

TEST_F(WORKING_FILES_TEST, AStepSessionKeepsNoCopyOfTheModelAndAStopLeavesNothing) {
    for (int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop);
        CHILD step({TLV0_PROGRAM, "step", "-lang", "e", example}, tmpdir);
        step.send("plan\n");
        ASSERT_TRUE(step.waitFor("P1"));
        // Loaded, the model needs no file: none is there for anyone to read.
        EXPECT_EQ(left(), std::vector<std::string>{});
        const int status = step.stop(stop);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        EXPECT_EQ(left(), std::vector<std::string>{});
    }
}

TEST_F(WORKING_FILES_TEST, APipeLeftUnderTheNameOfTheWorkingCopyGetsNothing) {
    // Another user, knowing the name a run would give its copy, leaves a pipe there and
    // reads from it.
    int reader = -1;
    std::string planted;
    {
        CHILD eval({TLV0_PROGRAM, "eval", "-lang", "e", example, "1 + 1"}, tmpdir, [&](pid_t pid) {
            for (const char* name : {"tlv0_%d_model.rir", "model.rir"}) {
                char text[64];
                std::snprintf(text, sizeof text, name, static_cast<int>(pid));
                planted = tmpdir + "/" + text;
                ::mkfifo(planted.c_str(), 0666);
            }
            reader = ::open((tmpdir + "/tlv0_" + std::to_string(pid) + "_model.rir").c_str(),
                            O_RDONLY | O_NONBLOCK);
        });
        ASSERT_GE(reader, 0);
        EXPECT_TRUE(eval.waitFor("2\n"));
    }
    char buffer[64];
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "the compiled model went to the pipe";
    ::close(reader);
    struct stat status {};
    ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(left().size(), 2u); // the two pipes alone
}

TEST_F(WORKING_FILES_TEST, AnOutputToStandardOutputInAPipeIsWrittenIntoIt) {
    CHILD compile({TLV0_PROGRAM, "compile", "-lang", "e", example, "-o", "/dev/stdout"}, tmpdir);
    // A compiled model starts with its three format numbers.
    EXPECT_TRUE(compile.waitFor(std::string("\x03\0\0\0\x02\0\0\0\x02\0\0\0", 12)));
    EXPECT_EQ(compile.stop(0), 0);
}

TEST_F(WORKING_FILES_TEST, AWritePastTheFileSizeLimitFailsWithItsMessage) {
    const std::string out = tmpdir + "/printed.txt";
    const std::string said = tmpdir + "/said.txt";
    // Compiled first, so that only the printed text meets the limit.
    const std::string compiled = tmpdir + "/pumps.rir";
    {
        CHILD compile({TLV0_PROGRAM, "compile", example, "-o", compiled}, tmpdir);
        ASSERT_EQ(compile.stop(0), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As `ulimit -f` leaves a program: a small limit, and the signal at its default.
        std::signal(SIGXFSZ, SIG_DFL);
        const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(to, 1);
        ::dup2(err, 2);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 256;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::setenv("MMI_SIMU", "1", 1);
        ::execl(TLV0_PROGRAM, TLV0_PROGRAM, "print", "-lang", "e", compiled.c_str(), nullptr);
        ::_exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(said);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Error while writing the standard output."), std::string::npos) << text;
}

} // namespace
