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
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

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
        throw SpreadsheetError(std::string("LibreOffice could not ") + what + ": " + text_of(error.Message)
            + ". Check that the spreadsheet is still open in LibreOffice Calc.");
    }
}

const char NO_ACTIVE_CELL[] = "No single cell is active in the spreadsheet: click the cell to start at.";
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
    watch_ = new SelectionWatch;
    office_call("watch the active cell", [&] { view_->addSelectionChangeListener(watch_.get()); });
}

CalcSpreadsheet::~CalcSpreadsheet()
{
    try {
        view_->removeSelectionChangeListener(watch_.get());
    } catch (const uno::Exception&) {
        // The office or its view has gone: nothing is left to stop listening to.
    }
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
        uno::Reference<beans::XPropertySet>(active().cell, uno::UNO_QUERY_THROW)
            ->setPropertyValue("HoriJustify", uno::Any(table::CellHoriJustify_LEFT));
    });
}

void CalcSpreadsheet::set_active_value(const QVariant& value)
{
    const QString text = value.toString();
    const QString format = number_format_for(text);
    office_call("write into the active cell", [&] {
        const auto cell = active().cell;
        // The format goes first, saving a round trip to ask whether the text became a number; on
        // a text it changes nothing that shows.
        if (!format.isEmpty())
            uno::Reference<beans::XPropertySet>(cell, uno::UNO_QUERY_THROW)
                ->setPropertyValue("NumberFormat", uno::Any(number_format_key(format)));
        // As typed into an English office, whatever the document's language: the API reads
        // formulas and numbers in its own English notation.
        cell->setFormula(ustring_of(text));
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
        const ActiveCell from = active();
        ActiveCell to = from;
        to.column += columns;
        to.row += rows;
        try {
            to.cell = from.sheet->getCellByPosition(to.column, to.row);
        } catch (const lang::IndexOutOfBoundsException&) {
            throw SpreadsheetError("The cell " + std::to_string(rows) + " rows down and " + std::to_string(columns)
                + " columns right of the active cell lies off the sheet: choose a start cell with room for the "
                  "export.");
        }
        view_->select(uno::Any(to.cell));
        // Our own move has been reported by now; only later ones make the cell unknown again.
        watch_->take_moved();
        active_ = to;
    });
}

const CalcSpreadsheet::ActiveCell& CalcSpreadsheet::active()
{
    if (watch_->take_moved() || !active_) {
        active_.reset();
        uno::Reference<uno::XInterface> selected(view_->getSelection(), uno::UNO_QUERY);
        uno::Reference<sheet::XSheetCellRange> range(selected, uno::UNO_QUERY);
        uno::Reference<sheet::XCellRangeAddressable> addressable(selected, uno::UNO_QUERY);
        if (!range.is() || !addressable.is())
            throw SpreadsheetError(NO_ACTIVE_CELL);
        const auto address = addressable->getRangeAddress();
        ActiveCell cell;
        cell.sheet = range->getSpreadsheet();
        cell.columns = uno::Reference<table::XColumnRowRange>(cell.sheet, uno::UNO_QUERY_THROW)->getColumns();
        cell.column = address.StartColumn;
        cell.row = address.StartRow;
        cell.cell = cell.sheet->getCellByPosition(cell.column, cell.row);
        active_ = cell;
    }
    return *active_;
}

uno::Reference<beans::XPropertySet> CalcSpreadsheet::active_column()
{
    const auto& cell = active();
    return {cell.columns->getByIndex(cell.column), uno::UNO_QUERY_THROW};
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
        throw SpreadsheetError("LibreOffice measured no width for the default cell font \"" + text_of(font.Name)
            + "\": check that fonts are installed.");
    digit_width_twips_ = static_cast<double>(run) / DIGIT_RUN_LENGTH;
    return *digit_width_twips_;
}
