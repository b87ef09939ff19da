// Text conversions between the core's UTF-8 std::string and Qt's QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace plateforme {

inline QString en_qstring(std::string_view texte) {
    return QString::fromUtf8(texte.data(), static_cast<qsizetype>(texte.size()));
}

inline std::string en_std(const QString& texte) {
    return texte.toStdString();
}

} // namespace plateforme
