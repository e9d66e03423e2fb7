#pragma once
// The spreadsheet operations on the active cell of a Calc document's view. The active cell is
// the view's selection, or its first cell where it is a range. Each office call is a round trip,
// so the cell the export moved to is kept until the view reports that someone else moved the
// selection: the operator's own moves always count. The office is only ever written to: it is
// never closed, and its windows are shown only when they are already visible.

#include "export/calc/selection_watch.h"
#include "export/spreadsheet.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <rtl/ref.hxx>

#include <QHash>

#include <optional>

class CalcSpreadsheet : public Spreadsheet {
public:
    explicit CalcSpreadsheet(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document);
    ~CalcSpreadsheet() override;
    CalcSpreadsheet(const CalcSpreadsheet&) = delete;
    CalcSpreadsheet& operator=(const CalcSpreadsheet&) = delete;

    void show() override;
    void align_active_cell_left() override;
    void set_active_value(const QVariant& value) override;
    double active_column_width() override;
    void set_active_column_width(double characters) override;
    void select_offset(int rows, int columns) override;

private:
    struct ActiveCell {
        css::uno::Reference<css::sheet::XSpreadsheet> sheet;
        css::uno::Reference<css::table::XTableColumns> columns;
        css::uno::Reference<css::table::XCell> cell;
        sal_Int32 column = 0;
        sal_Int32 row = 0;
    };

    const ActiveCell& active();
    css::uno::Reference<css::beans::XPropertySet> active_column();
    sal_Int32 number_format_key(const QString& code);
    double digit_width_twips();

    css::uno::Reference<css::sheet::XSpreadsheetDocument> document_;
    css::uno::Reference<css::frame::XController> controller_;
    css::uno::Reference<css::view::XSelectionSupplier> view_;
    rtl::Reference<SelectionWatch> watch_;
    std::optional<ActiveCell> active_;
    QHash<QString, sal_Int32> number_format_keys_;
    std::optional<double> digit_width_twips_;
};
