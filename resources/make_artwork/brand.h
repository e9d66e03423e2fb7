#pragma once
// Colours shared by the icon and the logo.

#include <QRgb>

constexpr QRgb MARK_TOP_COLOUR = 0xff2a7de1;
constexpr QRgb MARK_BOTTOM_COLOUR = 0xff124ea8;
constexpr QRgb MARK_LETTER_COLOUR = 0xffffffff;
constexpr QRgb WORD_COLOUR = 0xff1b2a3a;
