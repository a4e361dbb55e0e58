/// @file
/// The start-up order of the debugger, in both modes.
#include "program.h"

#include "debugger/configuration.h"
#include "debugger/startup_options.h"
#include "debugger/window_logic.h"
#include "debugger/window_messages.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/version.h"
#include "ihm_tlv0debug.h"
#include "window_language.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

/// The start-up decisions once the arguments are read; false when the start failed (its
/// messages are then still in the collection).
bool startUp(CIHMTlv0Debug& window, const CStartupOptions& options) {
    ERROR_REPORTER& reporter = process_reporter();
    if (options.usageRequested || (!options.modelFile && !options.groups.empty())) {
        if (reporter.report_plain("IHM_syntax", program_version().c_str()))
            return false;
    }
    if (options.modelFile && !window.loadModelFile(*options.modelFile))
        return false;
    if (!options.groups.empty()) {
        window.selectGroup(std::nullopt, false);
        bool all = true;
        for (const std::string& group : options.groups)
            all = window.selectGroup(group, true) && all;
        if (!all)
            return false;
    }
    if (options.sequenceFile &&
        !window.verifySequences(options.sequenceFile, options.verificationFile))
        return false;
    return true;
}

} // namespace

void runStartUp(CIHMTlv0Debug& window, const CStartupOptions& options) {
    QWidget* parent = options.consoleMode ? nullptr : &window;
    bool ok = false;
    try {
        ok = startUp(window, options);
    } catch (const std::bad_alloc&) {
        process_reporter().report("ALL_out_of_memory");
    } catch (const std::exception& e) {
        process_reporter().report("FS_window_failure", e.what());
    }
    const std::string text = collectedMessages();
    if (!ok)
        window.displayMessage(parent, text, 6, true);
    else if (options.consoleMode && !text.empty())
        window.displayMessage(parent, text, 6, true);
}

namespace {

void quietToolkit(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void waitForEnter() {
    const std::string prompt = std::string("\n\n") + message_catalogue().text_of("INF_quit") + "\n";
    platform::console_write(stdout, prompt);
    std::fflush(stdout);
    std::fflush(stderr);
    std::getchar();
}

} // namespace

int tlv0DebugMain(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // A first look, reporting nothing, decides whether a display is needed at all: the
    // console mode never shows the window, and runs where there is no display.
    const bool console = scanStartupArguments(arguments, nullptr).consoleMode;
    if (console && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The console shows the run's own messages only, not the toolkit's remarks on a display
    // it never uses.
    if (console)
        qInstallMessageHandler(quietToolkit);

    QApplication application(argc, argv);
    // The toolkit took its own options (-platform, -style ...) out of the arguments: the
    // rest are the debugger's.
    const std::vector<std::string> ours(argv, argv + argc);
    int status = 0;
    run_within_memory([&] {
        // The window's texts are made when it is built, before the arguments are read for
        // good: a first quiet reading gives their language.
        installRunLanguage(ours, debuggerConfiguration());
        // The messages are in the configuration's language until -lang, read in its turn,
        // chooses another.
        message_catalogue().set_language(configuredLanguage(debuggerConfiguration().lang()));
        CIHMTlv0Debug window(debuggerConfiguration());
        registerWindowMessages();
        emptyMessageCollection();
        const CStartupOptions options = scanStartupArguments(ours, &process_reporter());
        runStartUp(window, options);
        endMessageCollection();
        if (!options.consoleMode) {
            window.show();
            status = QApplication::exec();
        } else if (options.waitAtEnd) {
            waitForEnter();
        }
    });
    std::fflush(stdout);
    (void)status;
    return 0;
}
