#pragma once
// "Helvetica" is whichever of its metric twins the system maps it to: Arial, Liberation Sans or
// Nimbus Sans. They share their widths but not their line heights: Nimbus Sans asks for a line a
// fifth taller, which would push rows and buttons past the fixed window. So whatever holds one
// line of text is sized by the line Arial and Liberation Sans give at the font's size.

#include <initializer_list>

class QFont;
class QWidget;

// How many pixels taller than Arial's line the font's line is; 0 when it is not taller.
int line_height_surplus(const QFont& font);

// Each widget gets its own height less the surplus of its font's line.
void hold_to_twin_line_height(std::initializer_list<QWidget*> widgets);
