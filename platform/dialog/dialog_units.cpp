// Dialog units from the dialog's font, as the platform's dialog manager computes them.
#include "dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

#include "qt_text.h"

namespace {

// Japanese-capable sans-serif families, best first, for a missing face.
const char* const kJapaneseSans[] = {
    "Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans JP", "IPAPGothic",
    "IPAexGothic", "VL PGothic", "TakaoPGothic",
};

// Tries the preferred list in order, then takes the first Japanese family whose name has neither
// "Serif" nor "Mincho" in it. An empty result means that none was found.
QString StandInFamily() {
    for (const char* family : kJapaneseSans)
        if (QFontDatabase::hasFamily(QString::fromUtf8(family))) return QString::fromUtf8(family);
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese))
        if (!family.contains(QStringLiteral("Serif")) && !family.contains(QStringLiteral("Mincho")))
            return family;
    return {};
}

int LogicalDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product is formed in 64 bits, as two large ints would overflow 32.
    const long long product = static_cast<long long>(number) * numerator;
    // Half the denominator is added to magnitudes, and the sign is put back afterwards, so both
    // signs round alike: 5 * 6 / 4 is (30 + 2) / 4 = 8, and -5 * 6 / 4 is -8.
    const long long magnitude =
        (std::llabs(product) + std::llabs(static_cast<long long>(denominator)) / 2) /
        std::llabs(static_cast<long long>(denominator));
    return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

QFont DialogFont(const std::u16string& typeface, WORD pointSize) {
    const QString family = UnitsToQString(typeface);
    QFont font;
    if (QFontDatabase::hasFamily(family)) {
        font.setFamily(family);
    } else {
        const QString standIn = StandInFamily();
        if (!standIn.isEmpty()) font.setFamily(standIn);
        font.setStyleHint(QFont::SansSerif);
    }
    // The character height in pixels that the platform asks for: the size in
    // points at the logical resolution.
    font.setPixelSize(MulDiv(pointSize, LogicalDotsPerInch(), 72));
    return font;
}

BaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before halving
    // rounds it. A width of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    return {(letters / 26 + 1) / 2, metrics.height()};
}
