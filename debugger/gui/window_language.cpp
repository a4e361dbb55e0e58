/// @file
/// The translator of the window's texts, compiled into the program.
#include "window_language.h"

#include "debugger/configuration.h"
#include "debugger/startup_options.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <memory>

LANGUAGE windowLanguage(std::optional<LANGUAGE> commandLine, const std::string& configured) {
    return startLanguage(commandLine, configured) == LANG_ENGLISH ? LANG_ENGLISH : LANG_FRENCH;
}

namespace {

// One translator at most: a second choice replaces the first instead of stacking on it.
std::unique_ptr<QTranslator> installed;

} // namespace

bool installWindowLanguage(LANGUAGE language) {
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language != LANG_ENGLISH)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/tlv0debug_en.qm")) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

LANGUAGE installedWindowLanguage() {
    return installed ? LANG_ENGLISH : LANG_FRENCH;
}

bool installRunLanguage(const std::vector<std::string>& arguments, CConfiguration& configuration) {
    return installWindowLanguage(
        windowLanguage(scanStartupArguments(arguments, nullptr).language, configuration.lang()));
}
