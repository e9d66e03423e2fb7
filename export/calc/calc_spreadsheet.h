#pragma once
// The spreadsheet operations on the active cell of a Calc document's view. The active cell is
// the view's selection, or its first cell where it is a range, read when an export starts. Each
// office call is a round trip, so the cell the export moves to is kept on our side, and the cells
// written are held and sent together when the export flushes or fails. Nothing is registered with
// the office: a program that dies leaves no listener behind for the office to call into. The office
// is only ever written to: it is never closed, and its windows are shown only when they are
// already visible.

#include "export/calc/held_cells.h"
#include "export/calc/value_format.h"
#include "export/spreadsheet.h"

#include <com/sun/star/awt/XFont.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QHash>

#include <optional>
#include <string>

class CalcSpreadsheet : public Spreadsheet {
public:
    explicit CalcSpreadsheet(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document);
    CalcSpreadsheet(const CalcSpreadsheet&) = delete;
    CalcSpreadsheet& operator=(const CalcSpreadsheet&) = delete;

    SheetRoom writable_room() override;
    void show() override;
    void align_active_cell_left() override;
    void set_active_value(const QVariant& value) override;
    double active_column_width() override;
    void set_active_column_width(double characters) override;
    double characters_for(const QString& text) override;
    void select_offset(int rows, int columns) override;
    void flush() override;

private:
    struct ActiveCell {
        css::uno::Reference<css::sheet::XSpreadsheet> sheet;
        css::uno::Reference<css::table::XTableColumns> columns;
        sal_Int16 sheet_index = 0;
        CellPosition last_cell;
        CellPosition position;
    };

    template <typename Call>
    auto office_call(const char* what, Call&& call);
    void refuse_unwritable(const ActiveCell& cell);
    void send_held_cells_after_failure();
    const ActiveCell& active();
    css::uno::Reference<css::beans::XPropertySet> active_column();
    void write_held_cells();
    void set_property_of_cells(const QList<CellPosition>& cells, const char* name, const css::uno::Any& value);
    void write_texts(const HeldCells& held);
    void select_active_cell();
    sal_Int32 number_format_key(ValueForm form);
    double digit_width_twips();
    sal_Int32 text_width_twips(const QString& text);

    css::uno::Reference<css::sheet::XSpreadsheetDocument> document_;
    css::uno::Reference<css::frame::XController> controller_;
    css::uno::Reference<css::view::XSelectionSupplier> view_;
    std::optional<ActiveCell> active_;
    HeldCells held_;
    // The export has moved the active cell and the view does not show it yet.
    bool selection_behind_ = false;
    // Read once per export and column: in characters, by column.
    QHash<int, double> column_widths_;
    // By ValueForm.
    QHash<int, sal_Int32> number_format_keys_;
    std::optional<double> digit_width_twips_;
    css::uno::Reference<css::awt::XFont> default_font_;
    std::string default_font_name_;
    // In characters, by the text's shape: its digits written as '0'.
    QHash<QString, double> text_widths_;
};
