#pragma once
// The spreadsheet operations on the active cell of a Calc document's view. The active cell is
// read from the view's selection at every call, so the operator's own moves count; where the
// selection is a range, its first cell is taken. The office is only ever written to: it is
// never closed, and its windows are shown only when they are already visible.

#include "export/spreadsheet.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QHash>

#include <optional>

class CalcSpreadsheet : public Spreadsheet {
public:
    explicit CalcSpreadsheet(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document);

    void show() override;
    void align_active_cell_left() override;
    void set_active_value(const QVariant& value) override;
    double active_column_width() override;
    void set_active_column_width(double characters) override;
    void select_offset(int rows, int columns) override;

private:
    css::uno::Reference<css::table::XCell> active_cell() const;
    css::uno::Reference<css::beans::XPropertySet> active_column() const;
    sal_Int32 number_format_key(const QString& code);
    double digit_width_twips();

    css::uno::Reference<css::sheet::XSpreadsheetDocument> document_;
    css::uno::Reference<css::frame::XController> controller_;
    css::uno::Reference<css::view::XSelectionSupplier> view_;
    QHash<QString, sal_Int32> number_format_keys_;
    std::optional<double> digit_width_twips_;
};
