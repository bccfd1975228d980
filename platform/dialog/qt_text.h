// UTF-16 units to and from QString, unit for unit: no byte-order mark is
// looked for and no unpaired surrogate is replaced.
#pragma once

#include <QString>

#include <string>

inline QString UnitsToQString(const char16_t* units, qsizetype count) {
    return QString(reinterpret_cast<const QChar*>(units), count);
}

inline QString UnitsToQString(const std::u16string& text) {
    return UnitsToQString(text.data(), static_cast<qsizetype>(text.size()));
}
