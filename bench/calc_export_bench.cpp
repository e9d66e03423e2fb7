// 999 records with every switch on, in vertical fill, into a headless LibreOffice Calc through
// the plugin and the export's real sequence of calls. Prints the total and the cost per record.

#include "calc_export_driver.h"
#include "headless_office.h"
#include "export/transferData.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <cstdio>

using namespace css;

namespace {
constexpr int RECORDS = 999;
constexpr int VALUES_PER_RECORD = 4;

using SteadyClock = std::chrono::steady_clock;

enum Kind { SHOW, ALIGN, VALUE, READ_WIDTH, SET_WIDTH, MOVE, FLUSH, KINDS };

// Time spent in each kind of call; outlives the export's sheet, which the export lets go.
struct CallTimes {
    std::array<double, KINDS> seconds{};
    std::array<int, KINDS> calls{};

    void print() const
    {
        static constexpr std::array<const char*, KINDS> names{
            "show", "align", "set value", "read width", "set width", "move", "flush"};
        for (int kind = 0; kind < KINDS; ++kind)
            if (calls[kind] > 0)
                std::printf("  %-10s %6d calls, %.3f ms each\n", names[kind], calls[kind],
                    seconds[kind] * 1000.0 / calls[kind]);
    }
};

// Times each kind of call the export makes, to show where a record's cost goes.
class TimedSpreadsheet final : public Spreadsheet {
public:
    TimedSpreadsheet(std::unique_ptr<Spreadsheet> sheet, CallTimes& times) : sheet_(std::move(sheet)), times_(times) {}

    void show() override
    {
        timed(SHOW, [&] { sheet_->show(); });
    }
    void align_active_cell_left() override
    {
        timed(ALIGN, [&] { sheet_->align_active_cell_left(); });
    }
    void set_active_value(const QVariant& value) override
    {
        timed(VALUE, [&] { sheet_->set_active_value(value); });
    }
    double active_column_width() override
    {
        double width = 0;
        timed(READ_WIDTH, [&] { width = sheet_->active_column_width(); });
        return width;
    }
    void set_active_column_width(double characters) override
    {
        timed(SET_WIDTH, [&] { sheet_->set_active_column_width(characters); });
    }
    void select_offset(int rows, int columns) override
    {
        timed(MOVE, [&] { sheet_->select_offset(rows, columns); });
    }
    void flush() override
    {
        timed(FLUSH, [&] { sheet_->flush(); });
    }

private:
    template <typename Call>
    void timed(Kind kind, Call&& call)
    {
        const auto start = SteadyClock::now();
        call();
        times_.seconds[kind] += std::chrono::duration<double>(SteadyClock::now() - start).count();
        ++times_.calls[kind];
    }

    std::unique_ptr<Spreadsheet> sheet_;
    CallTimes& times_;
};

// How many of the first `rows` x `columns` cells of the first sheet hold a number.
int numbers_in_first_rows(const uno::Reference<sheet::XSpreadsheetDocument>& document, int rows, int columns)
{
    uno::Reference<container::XIndexAccess> sheets(document->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<table::XCellRange> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XCellRangeData> block(
        sheet->getCellRangeByPosition(0, 0, columns - 1, rows - 1), uno::UNO_QUERY_THROW);
    int numbers = 0;
    for (const auto& row : block->getDataArray())
        for (const auto& value : row)
            numbers += value.getValueTypeClass() == uno::TypeClass_DOUBLE ? 1 : 0;
    return numbers;
}

QVariantList records()
{
    QVariantList values;
    for (int record = 0; record < RECORDS; ++record) {
        const int second = record % 60;
        const int minute = record / 60;
        values << QStringLiteral("2026-03-14 10:%1:%2").arg(minute, 2, 10, QChar('0')).arg(second, 2, 10, QChar('0'))
               << QStringLiteral("%1.%2E+05").arg(1 + record % 9).arg(record % 100, 2, 10, QChar('0'))
               << QString::number(15 + record % 4 * 15) << QStringLiteral("100");
    }
    return values;
}
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty()) {
        std::printf("not run: %s\n", reason.c_str());
        return 0;
    }
    HeadlessOffice office;
    const auto document = office.new_spreadsheet();
    const auto values = records();

    // The program's own export, with each call to the office timed on its way.
    CallTimes times;
    transfer::obtain_application = [&times] { return std::make_unique<TimedSpreadsheet>(obtain_spreadsheet(), times); };
    const auto start = SteadyClock::now();
    export_records(office.connection(), values, {});
    const std::chrono::duration<double> elapsed = SteadyClock::now() - start;

    std::printf("%d records, all switches on, vertical fill, into a headless Calc over a local socket\n", RECORDS);
    std::printf(
        "total %.3f s (target under 5 s), %.2f ms per record\n", elapsed.count(), elapsed.count() * 1000.0 / RECORDS);
    times.print();

    // A figure counts only for an export that landed: every value a number, in its place.
    const int numbers = numbers_in_first_rows(document, RECORDS, VALUES_PER_RECORD);
    std::printf("read back: %d of %d cells hold numbers\n", numbers, RECORDS * VALUES_PER_RECORD);
    return numbers == RECORDS * VALUES_PER_RECORD ? 0 : 1;
}
