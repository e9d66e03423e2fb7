/*
 * Converts column widths between characters and 1/100 mm, taking off or adding the fixed margin.
 */
#include "export/calc/column_width_units.h"

#include <cmath>

namespace {
constexpr double COLUMN_MARGIN_CHARACTERS = 182.0 / 256.0;
constexpr double HUNDREDTHS_MM_PER_TWIP = 2540.0 / 1440.0;
}

double characters_from_hundredths_mm(int hundredths_mm, double digit_twips)
{
    return hundredths_mm / (digit_twips * HUNDREDTHS_MM_PER_TWIP) - COLUMN_MARGIN_CHARACTERS;
}

// With a digit of 144 twips (254 hundredths of a mm), 10 characters give 2720.58, so 2721.
int hundredths_mm_from_characters(double characters, double digit_twips)
{
    // Rounded up: the column must not come out narrower than asked.
    return static_cast<int>(std::ceil((characters + COLUMN_MARGIN_CHARACTERS) * digit_twips * HUNDREDTHS_MM_PER_TWIP));
}
