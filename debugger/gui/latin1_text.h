/// @file
/// The engine's texts are ISO-8859-1; these convert them to and from the window's strings.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

inline QString fromLatin1Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toLatin1Text(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
