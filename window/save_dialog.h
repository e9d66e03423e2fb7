#pragma once
// Where the operator saves a file, asked with the file's ending added by the dialog itself, so
// that the dialog asks before it replaces a file of the name with its ending: added afterwards,
// "Review" became "Review.xlsx" and replaced that file unasked.

#include <QString>

#include <vector>

class QWidget;

struct SavedFileType {
    QString filter;  // "Excel workbook (*.xlsx)"
    QString suffix;  // "xlsx", added to a name typed without an ending
};

// Starts in `folder` with `first_name` chosen; the first type is the one chosen at first. Empty when
// the operator cancelled; otherwise the path, ending in one of the types' endings.
QString ask_where_to_save(QWidget* parent, const QString& title, const QString& folder, const QString& first_name,
    const std::vector<SavedFileType>& types);
