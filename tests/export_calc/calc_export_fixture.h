/*
 * Lets a test choose the active cell, run an export over the office's own connection and read the
 * result back from the document itself. The office is started before the suite's first test and
 * shared, while SetUp replaces the document and its first sheet for each test. Selections go
 * through the document's controller, and values, formats and widths are read from the sheet.
 * Without an office the tests are skipped, not failed. Reading a width as the export does moves
 * the selection, so a test checks the active cell before it does that.
 */
#pragma once
// One headless office for the whole test program, a new hidden spreadsheet for each test, and
// the ways a test looks at what landed in it.

#include "calc_export_driver.h"
#include "headless_office.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A cell that holds `value` as a number and shows it as `shown`.
struct ShownNumber {
    const char* cell;
    std::string shown;
    double value;
};

// Two records (123000 ohm, 60 s, 100 V; 0.456 ohm, 15 s, 0.0001 V) written from D4 down, date first.
inline const std::vector<ShownNumber> NUMBERS_OF_TWO_RECORDS_FROM_D4{
    {"E4", "1.23E+05", 123000},
    {"F4", "60", 60},
    {"G4", "100", 100},
    {"E5", "4.56E-01", 0.456},
    {"F5", "15", 15},
    {"G5", "0.0001", 0.0001},
};

class CalcExport : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // When there is a reason, `office` stays null, which is what SetUp goes by to skip each
        // test.
        if (HeadlessOffice::unavailable_reason().empty())
            office = new HeadlessOffice;
    }
    static void TearDownTestSuite()
    {
        delete office;
        office = nullptr;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so nothing below it runs with a null office, and neither
        // does the test's body.
        if (!office)
            GTEST_SKIP() << HeadlessOffice::unavailable_reason();
        // Has to come before the new one is made: with a second hidden spreadsheet open and none
        // current, the export cannot tell which to take and fails.
        office->close_spreadsheets();
        document = office->new_spreadsheet();
        css::uno::Reference<css::container::XIndexAccess> sheets(document->getSheets(), css::uno::UNO_QUERY_THROW);
        sheet.set(sheets->getByIndex(0), css::uno::UNO_QUERY_THROW);
    }

    css::uno::Reference<css::view::XSelectionSupplier> view() const
    {
        return {css::uno::Reference<css::frame::XModel>(document, css::uno::UNO_QUERY_THROW)->getCurrentController(),
            css::uno::UNO_QUERY_THROW};
    }
    void select(const char* name) const
    {
        view()->select(css::uno::Any(sheet->getCellRangeByName(rtl::OUString::createFromAscii(name))));
    }
    // Zero-based. The query throws if what is selected is not a single range of cells.
    css::table::CellRangeAddress active() const
    {
        return css::uno::Reference<css::sheet::XCellRangeAddressable>(view()->getSelection(), css::uno::UNO_QUERY_THROW)
            ->getRangeAddress();
    }
    // A name gives a range even for a single cell, hence the step to the cell at its top left.
    css::uno::Reference<css::table::XCell> cell(const char* name) const
    {
        return css::uno::Reference<css::table::XCellRange>(
            sheet->getCellRangeByName(rtl::OUString::createFromAscii(name)), css::uno::UNO_QUERY_THROW)
            ->getCellByPosition(0, 0);
    }
    // The text as the cell's format shows it, not the number held: "1.23E+05" for 123000.
    std::string shown(const char* name) const
    {
        return css::uno::Reference<css::text::XText>(cell(name), css::uno::UNO_QUERY_THROW)
            ->getString()
            .toUtf8()
            .getStr();
    }
    // `justify` starts as the standard alignment, so a cell counts as left-aligned only when that
    // was set on it, not because text shows on the left by default.
    bool left_aligned(const char* name) const
    {
        css::table::CellHoriJustify justify{};
        css::uno::Reference<css::beans::XPropertySet>(cell(name), css::uno::UNO_QUERY_THROW)
            ->getPropertyValue("HoriJustify")
            >>= justify;
        return justify == css::table::CellHoriJustify_LEFT;
    }
    css::uno::Reference<css::beans::XPropertySet> column(int index) const
    {
        return {css::uno::Reference<css::table::XColumnRowRange>(sheet, css::uno::UNO_QUERY_THROW)
                    ->getColumns()
                    ->getByIndex(index),
            css::uno::UNO_QUERY_THROW};
    }
    // In hundredths of a millimetre: 3415 is 34.15 mm.
    sal_Int32 width(int column_index) const
    {
        sal_Int32 hundredths_mm = 0;
        column(column_index)->getPropertyValue("Width") >>= hundredths_mm;
        return hundredths_mm;
    }
    // The width of the cell's column as the export reads it, in Excel's characters.
    double export_width_at(const char* name) const
    {
        // The export can read the active column's width only, so the cell is made active first and
        // stays so afterwards.
        select(name);
        return open_calc_spreadsheet(office->connection())->active_column_width();
    }
    void expect_numbers(const std::vector<ShownNumber>& cells) const
    {
        for (const auto& expected : cells) {
            SCOPED_TRACE(expected.cell);
            // A number that landed as text would look right in `shown`, but its type is not VALUE.
            EXPECT_EQ(cell(expected.cell)->getType(), css::table::CellContentType_VALUE);
            EXPECT_DOUBLE_EQ(cell(expected.cell)->getValue(), expected.value);
            EXPECT_EQ(shown(expected.cell), expected.shown);
        }
    }
    // Column first, then row, both zero-based: D6 is (3, 5).
    void expect_active(int column_index, int row) const
    {
        EXPECT_EQ(active().StartColumn, column_index);
        EXPECT_EQ(active().StartRow, row);
    }

    // Static, as the suite's set-up and tear-down have no test object; they create and delete it,
    // and the tests just use it.
    static inline HeadlessOffice* office = nullptr;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
};
