// The Calc plugin against a real office without a window: the export's sequence of calls, read
// back from the document as Calc holds it.

#include "calc_export_driver.h"
#include "calc_export_fixture.h"
#include "testbed/export_records.h"
#include "export/spreadsheet.h"

#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <gtest/gtest.h>

#include <QProcess>
#include <QVariantList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace css;

namespace {
// Calc keeps widths in twips, so a width set in 1/100 mm reads back a unit off.
constexpr double WIDTH_TOLERANCE_CHARACTERS = 0.02;

// The export's message when the plugin cannot open a spreadsheet at `connection`; empty when it can.
std::string why_opening_fails(const std::string& connection)
{
    try {
        open_calc_spreadsheet(connection);
        return {};
    } catch (const SpreadsheetError& error) {
        return error.what();
    }
}

// "2026-03-14 09:26:53" in Liberation Sans: 14 digits of 1139/2048 em, two '-' of 682, two ':'
// and a space of 569: 19017/1139 digits. At the 14 it once had, the column showed "###".
constexpr double DATE_TIME_CHARACTERS = 16.70;

constexpr int COLUMN_D = 3;
constexpr int COLUMN_E = 4;
constexpr int COLUMN_F = 5;

TEST_F(CalcExport, VerticalFillWritesTwoRowsAsTypedAndLeavesTheNextRowActive)
{
    select("D4");
    export_records(office->connection(), TWO_RECORDS, {});
    expect_active(COLUMN_D, 5);

    expect_numbers(NUMBERS_OF_TWO_RECORDS_FROM_D4);
    for (const char* date_time : {"D4", "D5"}) {
        SCOPED_TRACE(date_time);
        EXPECT_EQ(cell(date_time)->getType(), table::CellContentType_VALUE) << "a date, not text";
    }
    EXPECT_EQ(shown("D4"), "2026-03-14 09:26:53");
    EXPECT_EQ(shown("D5"), "2026-03-14 09:27:10");

    EXPECT_TRUE(left_aligned("D4"));
    EXPECT_TRUE(left_aligned("D5"));
    for (const char* other : {"E4", "F4", "G4", "E5"})
        EXPECT_FALSE(left_aligned(other)) << other;

    EXPECT_NEAR(export_width_at("D4"), DATE_TIME_CHARACTERS, WIDTH_TOLERANCE_CHARACTERS);
    EXPECT_GE(export_width_at("E4"), 8.0 - WIDTH_TOLERANCE_CHARACTERS) << "wider by default: kept";
}

TEST_F(CalcExport, HorizontalFillWritesTwoColumnsAndLeavesTheNextColumnActive)
{
    select("D4");
    export_records(office->connection(), TWO_RECORDS,
        {.fill = Fill::horizontal, .date_time = false, .period = true, .voltage = false});

    EXPECT_EQ(shown("D4"), "1.23E+05");
    EXPECT_DOUBLE_EQ(cell("D5")->getValue(), 60);
    EXPECT_EQ(shown("E4"), "4.56E-01");
    EXPECT_DOUBLE_EQ(cell("E5")->getValue(), 15);
    EXPECT_EQ(cell("D6")->getType(), table::CellContentType_EMPTY);
    EXPECT_TRUE(left_aligned("D4"));
    EXPECT_TRUE(left_aligned("E4"));
    EXPECT_FALSE(left_aligned("D5"));
    expect_active(COLUMN_E + 1, 3);

    for (const char* name : {"D4", "E4"})
        EXPECT_NEAR(export_width_at(name), 14.0, WIDTH_TOLERANCE_CHARACTERS) << name;
    EXPECT_LT(export_width_at("F4"), 14.0) << "only the records' columns are widened";
}

// An operator's sheet may be German, with a decimal comma in its cells' formats and its own
// language: the values, written with a decimal point, must still land as the numbers they are.
TEST_F(CalcExport, NumbersLandWhateverTheLanguageOfTheCells)
{
    uno::Reference<util::XNumberFormatsSupplier> formats(document, uno::UNO_QUERY_THROW);
    const sal_Int32 german = uno::Reference<util::XNumberFormatTypes>(formats->getNumberFormats(), uno::UNO_QUERY_THROW)
                                 ->getStandardFormat(util::NumberFormat::NUMBER, lang::Locale("de", "DE", ""));
    uno::Reference<beans::XPropertySet>(sheet->getCellRangeByName("D4:G5"), uno::UNO_QUERY_THROW)
        ->setPropertyValue("NumberFormat", uno::Any(german));
    uno::Reference<beans::XPropertySet>(document, uno::UNO_QUERY_THROW)
        ->setPropertyValue("CharLocale", uno::Any(lang::Locale("de", "DE", "")));
    select("D4");
    export_records(office->connection(), TWO_RECORDS, {});

    struct Expected {
        const char* cell;
        double value;
    };
    const Expected cells[] = {{"E4", 123000}, {"F4", 60}, {"G4", 100}, {"E5", 0.456}, {"F5", 15}, {"G5", 0.0001}};
    for (const auto& expected : cells) {
        SCOPED_TRACE(expected.cell);
        EXPECT_EQ(cell(expected.cell)->getType(), table::CellContentType_VALUE);
        EXPECT_DOUBLE_EQ(cell(expected.cell)->getValue(), expected.value);
    }
    EXPECT_EQ(shown("D4"), "2026-03-14 09:26:53");
    EXPECT_EQ(cell("D4")->getType(), table::CellContentType_VALUE);
    // Every cell gets its own format in the document's language: no German standard format, nor
    // an earlier export's, shows through, and the resistances keep the table's form.
    const std::vector<std::pair<const char*, std::string>> shown_cells{
        {"E4", "1,23E+05"}, {"F4", "60"}, {"G4", "100"}, {"E5", "4,56E-01"}, {"F5", "15"}, {"G5", "0,0001"}};
    for (const auto& [name, text] : shown_cells)
        EXPECT_EQ(shown(name), text) << name;
}

// A format an earlier export left in a cell (a resistance's) never shows through a later value:
// the periods land where the resistances were.
TEST_F(CalcExport, EveryCellTakesItsOwnFormatOverAnEarlierOne)
{
    select("D4");
    export_records(office->connection(), TWO_RECORDS, {.date_time = false});
    select("B4");
    export_records(office->connection(), TWO_RECORDS, {});
    EXPECT_EQ(shown("B4"), "2026-03-14 09:26:53");
    expect_numbers(
        {{"C4", "1.23E+05", 123000}, {"D4", "60", 60}, {"E4", "100", 100}, {"D5", "15", 15}, {"E5", "0.0001", 0.0001}});
}

// Records that would not fit between the active cell and the sheet's last row or column are
// refused before anything is written, in both fills, and so is a protected sheet.
TEST_F(CalcExport, AFillThatWouldRunOffTheSheetOrIntoAProtectedSheetWritesNothing)
{
    const auto last = uno::Reference<sheet::XCellRangeAddressable>(sheet, uno::UNO_QUERY_THROW)->getRangeAddress();
    struct Case {
        const char* name;
        int column;
        int row;
        ColumnLayout layout;
        bool protect;
        std::string message;
    };
    const Case cases[] = {
        {"vertical from the last row", 3, last.EndRow, {}, false, "Only 1 of the 2 records fit between cell D"},
        {"horizontal from the last column", last.EndColumn, 3, {.fill = Fill::horizontal}, false,
            "Only 1 of the 2 records fit between cell "},
        {"a protected sheet", 3, 3, {}, true, "is protected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uno::Reference<util::XProtectable> protectable(sheet, uno::UNO_QUERY_THROW);
        if (c.protect)
            protectable->protect("");
        view()->select(uno::Any(sheet->getCellByPosition(c.column, c.row)));
        try {
            export_records(office->connection(), TWO_RECORDS, c.layout);
            ADD_FAILURE() << "the export was not refused";
        } catch (const SpreadsheetError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        if (c.protect)
            protectable->unprotect("");
        EXPECT_EQ(sheet->getCellByPosition(c.column, c.row)->getType(), table::CellContentType_EMPTY);
        expect_active(c.column, c.row);
    }
}

// The character width is the default font's digit: Liberation Sans at 10 pt, whose '0' is
// 1139/2048 of an em. The date column takes its text's width, 16.70 digits, and the margin:
// 17.41 x 5.56 pt, about 34.2 mm.
TEST_F(CalcExport, WidthsFollowTheDefaultFontsDigitAndAWiderColumnIsKept)
{
    constexpr sal_Int32 WIDE = 5000;
    column(COLUMN_E)->setPropertyValue("Width", uno::Any(WIDE));
    select("D4");
    export_records(office->connection(), TWO_RECORDS, {});

    EXPECT_NEAR(width(COLUMN_D), 3415, 15);
    EXPECT_NEAR(width(COLUMN_E), WIDE, 1);
    EXPECT_EQ(width(COLUMN_F), width(COLUMN_F + 10)) << "a period column is never widened";
}

TEST_F(CalcExport, MovesOffTheSheetFailAndLeaveTheActiveCell)
{
    uno::Reference<sheet::XCellRangeAddressable> whole(sheet, uno::UNO_QUERY_THROW);
    const auto last = whole->getRangeAddress();
    struct Case {
        const char* name;
        int column;
        int row;
        int rows_down;
        int columns_right;
    };
    const Case cases[] = {
        {"left of column A", 0, 3, 0, -1},
        {"above row 1", 3, 0, -1, 0},
        {"right of the last column", last.EndColumn, 3, 0, 1},
        {"below the last row", 3, last.EndRow, 1, 0},
    };
    auto spreadsheet = open_calc_spreadsheet(office->connection());
    for (const auto& move : cases) {
        SCOPED_TRACE(move.name);
        view()->select(uno::Any(sheet->getCellByPosition(move.column, move.row)));
        EXPECT_THROW(spreadsheet->select_offset(move.rows_down, move.columns_right), SpreadsheetError);
        expect_active(move.column, move.row);
    }
}

// The plugin holds what is written until the export flushes; nothing may be lost when a move
// fails part-way, and each export starts at the cell the operator has made active since.
TEST_F(CalcExport, HeldCellsLandWhenAMoveFailsAndEachExportStartsAtTheOperatorsCell)
{
    const auto last_column
        = uno::Reference<sheet::XCellRangeAddressable>(sheet, uno::UNO_QUERY_THROW)->getRangeAddress().EndColumn;
    auto spreadsheet = open_calc_spreadsheet(office->connection());
    view()->select(uno::Any(sheet->getCellByPosition(last_column - 1, 0)));
    spreadsheet->set_active_value("1");
    spreadsheet->select_offset(1, 1);
    spreadsheet->set_active_value("2");
    EXPECT_THROW(spreadsheet->select_offset(0, 1), SpreadsheetError);
    EXPECT_DOUBLE_EQ(sheet->getCellByPosition(last_column - 1, 0)->getValue(), 1);
    EXPECT_DOUBLE_EQ(sheet->getCellByPosition(last_column, 1)->getValue(), 2);
    expect_active(last_column, 1);

    select("B2");
    spreadsheet->set_active_value("3");
    spreadsheet->select_offset(1, 0);
    spreadsheet->flush();
    expect_active(1, 2);
    select("H9");
    spreadsheet->set_active_value("4");
    spreadsheet->select_offset(0, 1);
    spreadsheet->flush();
    EXPECT_DOUBLE_EQ(cell("B2")->getValue(), 3);
    EXPECT_EQ(cell("B3")->getType(), table::CellContentType_EMPTY);
    EXPECT_DOUBLE_EQ(cell("H9")->getValue(), 4);
    expect_active(8, 8);
}

// A program killed while it holds the spreadsheet must leave nothing in the office that stops the
// next one: the office calls back into whatever a client registered, and a dead client's bridge
// fails every such call.
TEST_F(CalcExport, AProgramKilledWhileHoldingTheSpreadsheetLeavesTheNextExportWhole)
{
    select("B2");
    QProcess killed;
    killed.start(QStringLiteral(KILLED_CALC_CLIENT_PATH), {QString::fromStdString(office->connection())});
    ASSERT_TRUE(killed.waitForReadyRead(60'000)) << killed.readAllStandardError().toStdString();
    EXPECT_DOUBLE_EQ(cell("B2")->getValue(), 1);
    killed.kill();
    killed.waitForFinished();

    EXPECT_NO_THROW(export_records(office->connection(), TWO_RECORDS, {}));
    expect_active(1, 4);
    EXPECT_DOUBLE_EQ(cell("C3")->getValue(), 123000);
    EXPECT_DOUBLE_EQ(cell("C4")->getValue(), 0.456);
}

TEST_F(CalcExport, TheOnlySpreadsheetIsFoundAndNoneOrSeveralFailWithTheReason)
{
    select("B2");
    {
        auto spreadsheet = open_calc_spreadsheet(office->connection());
        spreadsheet->set_active_value("7");
        spreadsheet->flush();
    }
    EXPECT_DOUBLE_EQ(cell("B2")->getValue(), 7);

    office->new_spreadsheet();
    const std::string several = why_opening_fails(office->connection());
    EXPECT_NE(several.find("Several spreadsheets"), std::string::npos) << "two hidden and none current: " << several;

    office->close_spreadsheets();
    const std::string none = why_opening_fails(office->connection());
    EXPECT_NE(none.find("No spreadsheet"), std::string::npos) << "none open: " << none;
}

TEST(CalcExportWithoutOffice, AConnectionNobodyAcceptsFailsWithTheConnectionNamed)
{
    if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    // Port 1 on the loopback is privileged and unused: the connection is refused at once.
    const std::string nobody = "socket,host=127.0.0.1,port=1;urp";
    const std::string reason = why_opening_fails(nobody);
    EXPECT_NE(reason.find(nobody), std::string::npos) << reason;
}
}
