#pragma once

// A Qt-free text view as a QString, copied once, without an intermediate std::u16string.

#include <QString>
#include <string_view>

namespace tama::window {

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

}  // namespace tama::window
