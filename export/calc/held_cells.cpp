/*
 * Gathers cell texts, number formats and left alignments by position, a later entry for a cell
 * replacing the earlier one, and regroups them for sending.
 */
#include "export/calc/held_cells.h"

void HeldCells::set_text(CellPosition cell, const QString& text, int format_key)
{
    texts_.insert(cell, text);
    formats_.insert(cell, format_key);
}

void HeldCells::align_left(CellPosition cell) { left_aligned_.insert(cell, true); }

QMap<int, QList<CellPosition>> HeldCells::cells_by_format() const
{
    QMap<int, QList<CellPosition>> cells;
    for (auto held = formats_.constBegin(); held != formats_.constEnd(); ++held)
        cells[held.value()].append(held.key());
    return cells;
}

std::optional<CellBlock> HeldCells::text_block() const
{
    if (texts_.isEmpty())
        return std::nullopt;
    // Keys sort by row first, so the first and last bound the rows; the columns need the scan.
    CellBlock block{texts_.firstKey(), texts_.lastKey()};
    for (auto cell = texts_.keyBegin(); cell != texts_.keyEnd(); ++cell) {
        block.first.column = std::min(block.first.column, cell->column);
        block.last.column = std::max(block.last.column, cell->column);
    }
    const qsizetype area
        = qsizetype(block.last.column - block.first.column + 1) * (block.last.row - block.first.row + 1);
    // Positions are unique, so equal counts mean no gap: 2 rows by 3 columns take 6 texts.
    if (area != texts_.size())
        return std::nullopt;
    return block;
}
