#include "export/calc/calc_spreadsheet.h"

#include "export/calc/column_width_units.h"
#include "export/calc/office_text.h"
#include "export/calc/value_format.h"

#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/XDevice.hpp>
#include <com/sun/star/awt/XFont.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QLocale>

#include <cmath>
#include <string>

using namespace css;

namespace {
// The digit is measured over a long run so that the font's rounding per glyph averages out.
constexpr int DIGIT_RUN_LENGTH = 100;
constexpr double TWIPS_PER_POINT = 20.0;


// Every office call that fails becomes the export's one kind of error, naming what was asked.
template <typename Call>
auto office_call(const char* what, Call&& call)
{
    try {
        return call();
    } catch (const uno::Exception& error) {
        throw SpreadsheetError(std::string("LibreOffice could not ") + what + ": " + text_of(error.Message) +
            ". Check that the spreadsheet is still open in LibreOffice Calc.");
    }
}

struct Selection {
    uno::Reference<sheet::XSpreadsheet> sheet;
    table::CellRangeAddress address;
};

const char NO_ACTIVE_CELL[] = "No single cell is active in the spreadsheet: click the cell to start at.";

Selection current_selection(const uno::Reference<view::XSelectionSupplier>& view)
{
    uno::Reference<uno::XInterface> selected(view->getSelection(), uno::UNO_QUERY);
    uno::Reference<sheet::XSheetCellRange> range(selected, uno::UNO_QUERY);
    uno::Reference<sheet::XCellRangeAddressable> addressable(selected, uno::UNO_QUERY);
    if (!range.is() || !addressable.is())
        throw SpreadsheetError(NO_ACTIVE_CELL);
    return {range->getSpreadsheet(), addressable->getRangeAddress()};
}
}

CalcSpreadsheet::CalcSpreadsheet(const uno::Reference<sheet::XSpreadsheetDocument>& document) : document_(document)
{
    controller_ = office_call("find the spreadsheet's view", [&] {
        uno::Reference<frame::XModel> model(document_, uno::UNO_QUERY_THROW);
        return model->getCurrentController();
    });
    view_.set(controller_, uno::UNO_QUERY);
    if (!view_.is())
        throw SpreadsheetError("The spreadsheet open in LibreOffice has no view with an active cell: open it in a "
                               "Calc window.");
}

void CalcSpreadsheet::show()
{
    office_call("bring its window to the front", [&] {
        // A hidden document stays hidden: a window-less office cannot show it.
        uno::Reference<awt::XWindow2> window(controller_->getFrame()->getContainerWindow(), uno::UNO_QUERY);
        uno::Reference<awt::XTopWindow> top(window, uno::UNO_QUERY);
        if (window.is() && top.is() && window->isVisible())
            top->toFront();
    });
}

void CalcSpreadsheet::align_active_cell_left()
{
    office_call("align the active cell", [&] {
        uno::Reference<beans::XPropertySet> cell(active_cell(), uno::UNO_QUERY_THROW);
        cell->setPropertyValue("HoriJustify", uno::Any(table::CellHoriJustify_LEFT));
    });
}

void CalcSpreadsheet::set_active_value(const QVariant& value)
{
    const QString text = value.toString();
    const QString format = number_format_for(text);
    bool is_number = false;
    const double number = QLocale::c().toDouble(text, &is_number);
    office_call("write into the active cell", [&] {
        auto cell = active_cell();
        // Numbers are read with a decimal point whatever the document's language, where typing
        // "0.001" into a German sheet would give 1; anything else is entered as typed, which
        // makes the date and time a date in every language.
        const bool entered_as_number = is_number && std::isfinite(number);
        if (entered_as_number)
            cell->setValue(number);
        else
            cell->setFormula(ustring_of(text));
        if (!format.isEmpty() && (entered_as_number || cell->getType() == table::CellContentType_VALUE)) {
            uno::Reference<beans::XPropertySet> properties(cell, uno::UNO_QUERY_THROW);
            properties->setPropertyValue("NumberFormat", uno::Any(number_format_key(format)));
        }
    });
}

double CalcSpreadsheet::active_column_width()
{
    return office_call("read the active column's width", [&] {
        sal_Int32 width = 0;
        active_column()->getPropertyValue("Width") >>= width;
        return characters_from_hundredths_mm(width, digit_width_twips());
    });
}

void CalcSpreadsheet::set_active_column_width(double characters)
{
    office_call("set the active column's width", [&] {
        const sal_Int32 width = hundredths_mm_from_characters(characters, digit_width_twips());
        active_column()->setPropertyValue("Width", uno::Any(width));
    });
}

void CalcSpreadsheet::select_offset(int rows, int columns)
{
    office_call("move the active cell", [&] {
        const auto selection = current_selection(view_);
        const sal_Int32 column = selection.address.StartColumn + columns;
        const sal_Int32 row = selection.address.StartRow + rows;
        uno::Reference<table::XCell> target;
        try {
            target = selection.sheet->getCellByPosition(column, row);
        } catch (const lang::IndexOutOfBoundsException&) {
            throw SpreadsheetError("The cell " + std::to_string(rows) + " rows down and " + std::to_string(columns) +
                " columns right of the active cell lies off the sheet: choose a start cell with room for the "
                "export.");
        }
        view_->select(uno::Any(target));
    });
}

// Each office call is a round trip: the selection is used as the cell itself where it is one.
uno::Reference<table::XCell> CalcSpreadsheet::active_cell() const
{
    uno::Reference<uno::XInterface> selected(view_->getSelection(), uno::UNO_QUERY);
    uno::Reference<table::XCell> cell(selected, uno::UNO_QUERY);
    if (cell.is())
        return cell;
    uno::Reference<table::XCellRange> range(selected, uno::UNO_QUERY);
    if (!range.is())
        throw SpreadsheetError(NO_ACTIVE_CELL);
    return range->getCellByPosition(0, 0);
}

uno::Reference<beans::XPropertySet> CalcSpreadsheet::active_column() const
{
    uno::Reference<table::XColumnRowRange> cell(active_cell(), uno::UNO_QUERY_THROW);
    return {cell->getColumns()->getByIndex(0), uno::UNO_QUERY_THROW};
}

sal_Int32 CalcSpreadsheet::number_format_key(const QString& code)
{
    if (auto known = number_format_keys_.constFind(code); known != number_format_keys_.constEnd())
        return *known;
    uno::Reference<util::XNumberFormatsSupplier> supplier(document_, uno::UNO_QUERY_THROW);
    auto formats = supplier->getNumberFormats();
    // The codes are written with the en-US keywords, whatever the document's language.
    const lang::Locale english("en", "US", "");
    sal_Int32 key = formats->queryKey(ustring_of(code), english, false);
    if (key < 0)
        key = formats->addNew(ustring_of(code), english);
    number_format_keys_.insert(code, key);
    return key;
}

// The width of '0' in the default cell style's font, on the device the document lays out for.
double CalcSpreadsheet::digit_width_twips()
{
    if (digit_width_twips_)
        return *digit_width_twips_;
    uno::Reference<style::XStyleFamiliesSupplier> families(document_, uno::UNO_QUERY_THROW);
    uno::Reference<container::XNameAccess> cell_styles(
        families->getStyleFamilies()->getByName("CellStyles"), uno::UNO_QUERY_THROW);
    uno::Reference<beans::XPropertySet> default_style(cell_styles->getByName("Default"), uno::UNO_QUERY_THROW);
    awt::FontDescriptor font;
    default_style->getPropertyValue("CharFontName") >>= font.Name;
    float points = 0;
    default_style->getPropertyValue("CharHeight") >>= points;
    font.Height = static_cast<sal_Int16>(std::lround(points * TWIPS_PER_POINT));

    uno::Reference<beans::XPropertySet> document(document_, uno::UNO_QUERY_THROW);
    uno::Reference<awt::XDevice> device(document->getPropertyValue("ReferenceDevice"), uno::UNO_QUERY_THROW);
    const QString digits(DIGIT_RUN_LENGTH, QLatin1Char('0'));
    const sal_Int32 run = device->getFont(font)->getStringWidth(ustring_of(digits));
    if (run <= 0)
        throw SpreadsheetError("LibreOffice measured no width for the default cell font \"" + text_of(font.Name) +
            "\": check that fonts are installed.");
    digit_width_twips_ = static_cast<double>(run) / DIGIT_RUN_LENGTH;
    return *digit_width_twips_;
}
