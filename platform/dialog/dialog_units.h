// Dialog units and the font they come from, computed the way the platform's
// dialog manager computes them.
#pragma once

#include <QFont>

#include <string>

#include <windows.h>

// number * numerator / denominator, rounded to the nearest integer with halves
// away from zero; -1 if the denominator is 0.
int MulDiv(int number, int numerator, int denominator);

struct BaseUnits {
    int x; // the average width of the 52 letters A-Z, a-z, rounded
    int y; // the font's height
};

// The template's font: the named face at the given size in points, at the
// screen's logical resolution. Where the face is not installed, a sans-serif
// family that has Japanese characters stands in, at the same size.
QFont DialogFont(const std::u16string& typeface, WORD pointSize);

BaseUnits DialogBaseUnits(const QFont& font);

// Dialog units to pixels: x * baseX / 4 and y * baseY / 8.
inline int HorizontalPixels(int units, const BaseUnits& base) { return MulDiv(units, base.x, 4); }
inline int VerticalPixels(int units, const BaseUnits& base) { return MulDiv(units, base.y, 8); }
