#pragma once
// Column widths in Excel's character units, as the export speaks them, and in the 1/100 mm a
// Calc column's Width holds. A character is the width of the digit '0' in the default cell
// style's font; a column of n characters also holds a fixed margin of 182/256 of a character.

// The digit's width in twips (1/1440 inch), as the office's reference device measures it.
double characters_from_hundredths_mm(int hundredths_mm, double digit_twips);
int hundredths_mm_from_characters(double characters, double digit_twips);
