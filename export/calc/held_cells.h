#pragma once
// What the export has asked of the sheet since it last wrote to the office: each call to the
// office is a round trip, so a whole export is held here and sent in a few calls.

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct CellPosition {
    int column = 0;
    int row = 0;

    friend bool operator<(const CellPosition& a, const CellPosition& b)
    {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    }
};

// The cells from `first` to `last`, both included.
struct CellBlock {
    CellPosition first;
    CellPosition last;
};

class HeldCells {
public:
    void set_text(CellPosition cell, const QString& text, int format_key);
    void align_left(CellPosition cell);

    bool empty() const { return texts_.isEmpty() && left_aligned_.isEmpty(); }
    // Row by row, left to right.
    const QMap<CellPosition, QString>& texts() const { return texts_; }
    QList<CellPosition> left_aligned() const { return left_aligned_.keys(); }
    // The cells that take each number format, by the format's key.
    QMap<int, QList<CellPosition>> cells_by_format() const;
    // The block the texts fill without a gap, if they fill one.
    std::optional<CellBlock> text_block() const;

private:
    QMap<CellPosition, QString> texts_;
    QMap<CellPosition, int> formats_;
    QMap<CellPosition, bool> left_aligned_;
};
