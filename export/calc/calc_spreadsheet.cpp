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
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/i18n/NumberFormatIndex.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <cmath>
#include <string>
#include <utility>

using namespace css;

namespace {
// The digit is measured over a long run so that the font's rounding per glyph averages out.
constexpr int DIGIT_RUN_LENGTH = 100;
constexpr double TWIPS_PER_POINT = 20.0;

const char NO_ACTIVE_CELL[] = "No single cell is active in the spreadsheet: click the cell to start at.";
}

// Every office call that fails becomes the export's one kind of error, naming what was asked.
// What was written before it is still sent, as it would have been had each cell gone out at once.
template <typename Call>
auto CalcSpreadsheet::office_call(const char* what, Call&& call)
{
    // The wrapped call may itself reach office_call again, as flush() does through
    // write_held_cells(), so an error can pass through more than one level. The return type is
    // deduced, which lets the same wrapper serve calls with and without a result.
    try {
        return call();
    } catch (const uno::Exception& error) {
        send_held_cells_after_failure();
        throw SpreadsheetError(std::string("LibreOffice could not ") + what + ": " + text_of(error.Message)
            + ". Check that the spreadsheet is still open in LibreOffice Calc.");
    } catch (const SpreadsheetError&) {
        // A SpreadsheetError raised inside the call already carries its own message for the
        // operator, so it is rethrown as it is instead of being wrapped in the "could not" text.
        send_held_cells_after_failure();
        throw;
    }
}

void CalcSpreadsheet::send_held_cells_after_failure()
{
    // This runs from office_call and calls it again through write_held_cells(), but the recursion
    // ends: write_held_cells() empties held_ before it asks the office, so a second failure finds
    // nothing left to send.
    try {
        write_held_cells();
    } catch (const SpreadsheetError&) {
        // The office failed again: the first failure is the one to tell.
    }
}

CalcSpreadsheet::CalcSpreadsheet(const uno::Reference<sheet::XSpreadsheetDocument>& document) : document_(document)
{
    controller_ = office_call("find the spreadsheet's view", [&] {
        uno::Reference<frame::XModel> model(document_, uno::UNO_QUERY_THROW);
        return model->getCurrentController();
    });
    // A plain UNO_QUERY leaves the reference empty instead of throwing, also when there is no
    // controller at all, so the check below can tell the operator what to do.
    view_.set(controller_, uno::UNO_QUERY);
    if (!view_.is())
        throw SpreadsheetError("The spreadsheet open in LibreOffice has no view with an active cell: open it in a "
                               "Calc window.");
}

SheetRoom CalcSpreadsheet::writable_room()
{
    // Both cells are zero-based, and the last cell is inclusive. The active cell read here stays
    // the tracked one until flush(), so the room reported matches where the writes will start.
    return office_call("find the active cell", [&] {
        const ActiveCell& cell = active();
        refuse_unwritable(cell);
        return SheetRoom{cell.position.row, cell.position.column, cell.last_cell.row, cell.last_cell.column};
    });
}

// Calc may take some writes into a protected sheet or a read-only document and refuse others: the
// export asks first, so the operator learns why before anything is written.
void CalcSpreadsheet::refuse_unwritable(const ActiveCell& cell)
{
    // A document that does not offer this interface counts as writable here, and so does a sheet
    // without XProtectable below; a refusal needs a definite answer from the office.
    uno::Reference<frame::XStorable> storable(document_, uno::UNO_QUERY);
    if (storable.is() && storable->isReadonly())
        throw SpreadsheetError("The spreadsheet is open read-only in LibreOffice: click Edit Document in Calc, or "
                               "open a copy that can be edited, then try again.");
    uno::Reference<util::XProtectable> protectable(cell.sheet, uno::UNO_QUERY);
    if (protectable.is() && protectable->isProtected()) {
        uno::Reference<container::XNamed> named(cell.sheet, uno::UNO_QUERY);
        const std::string name = named.is() ? text_of(named->getName()) : std::string();
        throw SpreadsheetError("The sheet \"" + name
            + "\" is protected: unprotect it in Calc (Tools > Protect "
              "Sheet) or click a cell of another sheet, then try again.");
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
    // The alignment is only noted in held_ and reaches the office with the next
    // write_held_cells(). The office may still be asked here, because active() reads the selection
    // when none is tracked yet.
    office_call("find the active cell", [&] { held_.align_left(active().position); });
}

void CalcSpreadsheet::set_active_value(const QVariant& value)
{
    // The format is chosen from the text and not from the variant's type, so a number passed as a
    // string is treated like the same text from a number. The active position is resolved before
    // held_ changes, so held cells imply that active_ is set, which the write functions rely on.
    const QString text = value.toString();
    office_call("write into the active cell",
        [&] { held_.set_text(active().position, text, number_format_key(value_form(text))); });
}

double CalcSpreadsheet::active_column_width()
{
    const int column = office_call("find the active cell", [&] { return active().position.column; });
    // A width is read from the office once per column and then served from here until flush()
    // clears the map.
    if (auto known = column_widths_.constFind(column); known != column_widths_.constEnd())
        return *known;
    const double width = office_call("read the active column's width", [&] {
        sal_Int32 hundredths_mm = 0;
        active_column()->getPropertyValue("Width") >>= hundredths_mm;
        return characters_from_hundredths_mm(hundredths_mm, digit_width_twips());
    });
    column_widths_.insert(column, width);
    return width;
}

void CalcSpreadsheet::set_active_column_width(double characters)
{
    // This takes effect at once, ahead of any texts still held. The width is remembered as
    // requested and not read back: the office gets whole hundredths of a millimetre, so a later
    // active_column_width() returns exactly the characters set here, free of that rounding.
    office_call("set the active column's width", [&] {
        const sal_Int32 width = hundredths_mm_from_characters(characters, digit_width_twips());
        active_column()->setPropertyValue("Width", uno::Any(width));
        column_widths_.insert(active().position.column, characters);
    });
}

// Digits take one width in the office's fonts, so the texts of one shape ("0000-00-00 00:00:00")
// are measured once.
double CalcSpreadsheet::characters_for(const QString& text)
{
    QString shape = text;
    for (QChar& c : shape)
        if (c.isDigit())
            c = QLatin1Char('0');
    if (auto known = text_widths_.constFind(shape); known != text_widths_.constEnd())
        return *known;
    const double characters = office_call(
        "measure a text in the default cell font", [&] { return text_width_twips(shape) / digit_width_twips(); });
    text_widths_.insert(shape, characters);
    return characters;
}

void CalcSpreadsheet::select_offset(int rows, int columns)
{
    const CellPosition from = office_call("find the active cell", [&] { return active().position; });
    const CellPosition to{from.column + columns, from.row + rows};
    // This refers into active_, which flush() resets, so it must not be read after the flush()
    // below.
    const CellPosition& last = active_->last_cell;
    // The limits are inclusive and zero-based. With a last column of 1023, a move of 1 from column
    // 1022 is accepted, while the same move from 1023 gives 1024 and is refused; from column 1, a
    // move of -2 gives -1 and is refused too.
    if (to.column < 0 || to.row < 0 || to.column > last.column || to.row > last.row) {
        // The cells written stay, and the last cell reached stays active, as in Excel.
        flush();
        throw SpreadsheetError("The cell " + std::to_string(rows) + " rows down and " + std::to_string(columns)
            + " columns right of the active cell lies off the sheet: choose a start cell with room for the "
              "export.");
    }
    // Only the local position moves. However many moves follow, flush() selects once, at the final
    // cell.
    active_->position = to;
    selection_behind_ = true;
}

void CalcSpreadsheet::flush()
{
    // The held cells go first because writing them needs the sheet in active_, which is reset
    // further down. Resetting it with cells still held would leave them without a sheet.
    write_held_cells();
    if (selection_behind_)
        office_call("move the active cell", [&] { select_active_cell(); });
    // The operator may pick another cell or change a width before the next export.
    active_.reset();
    column_widths_.clear();
}

const CalcSpreadsheet::ActiveCell& CalcSpreadsheet::active()
{
    // The office's selection is read only when nothing is tracked. A selected range yields its top
    // left cell: B3:D5 gives column 1, row 2. A selection that is not one cell range, such as a
    // drawing object, fails the queries and is refused.
    if (!active_) {
        uno::Reference<uno::XInterface> selected(view_->getSelection(), uno::UNO_QUERY);
        uno::Reference<sheet::XSheetCellRange> range(selected, uno::UNO_QUERY);
        uno::Reference<sheet::XCellRangeAddressable> addressable(selected, uno::UNO_QUERY);
        if (!range.is() || !addressable.is())
            throw SpreadsheetError(NO_ACTIVE_CELL);
        const auto address = addressable->getRangeAddress();
        // Built in a local and stored at the end, so an exception on the way leaves active_ empty
        // and the next call reads the selection again.
        ActiveCell cell;
        cell.sheet = range->getSpreadsheet();
        cell.columns = uno::Reference<table::XColumnRowRange>(cell.sheet, uno::UNO_QUERY_THROW)->getColumns();
        cell.sheet_index = address.Sheet;
        // The sheet's own range tells where it ends, so the limits follow the office's sheet size
        // and no constant has to match it.
        const auto whole_sheet
            = uno::Reference<sheet::XCellRangeAddressable>(cell.sheet, uno::UNO_QUERY_THROW)->getRangeAddress();
        cell.last_cell = {whole_sheet.EndColumn, whole_sheet.EndRow};
        cell.position = {address.StartColumn, address.StartRow};
        active_ = cell;
    }
    return *active_;
}

uno::Reference<beans::XPropertySet> CalcSpreadsheet::active_column()
{
    // The column is that of the tracked position, which may be ahead of the cell selected in the
    // window.
    const auto& cell = active();
    return {cell.columns->getByIndex(cell.position.column), uno::UNO_QUERY_THROW};
}

// Formats first, so that a date typed into its cell is read as one; then the texts, as typed.
void CalcSpreadsheet::write_held_cells()
{
    // Leaving here also keeps the code below from using active_ when no cell was ever looked up.
    if (held_.empty())
        return;
    // Sent once, whether or not the office takes them.
    const HeldCells held = std::exchange(held_, {});
    office_call("write into the spreadsheet", [&] {
        // Cells are grouped by format key, so the number of property writes grows with the number
        // of different formats and not with the number of cells.
        const auto formats = held.cells_by_format();
        for (auto format = formats.constBegin(); format != formats.constEnd(); ++format)
            set_property_of_cells(format.value(), "NumberFormat", uno::Any(sal_Int32(format.key())));
        if (const auto aligned = held.left_aligned(); !aligned.isEmpty())
            set_property_of_cells(aligned, "HoriJustify", uno::Any(table::CellHoriJustify_LEFT));
        write_texts(held);
    });
}

void CalcSpreadsheet::set_property_of_cells(const QList<CellPosition>& cells, const char* name, const uno::Any& value)
{
    // Each cell becomes a range of one cell, with start and end equal. They share one sheet index
    // because active_ can take another sheet only after flush() has sent what was held.
    uno::Sequence<table::CellRangeAddress> addresses(cells.size());
    auto* address = addresses.getArray();
    for (const auto& cell : cells)
        *address++ = table::CellRangeAddress(active_->sheet_index, cell.column, cell.row, cell.column, cell.row);
    uno::Reference<lang::XMultiServiceFactory> factory(document_, uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XSheetCellRangeContainer> ranges(
        factory->createInstance("com.sun.star.sheet.SheetCellRanges"), uno::UNO_QUERY_THROW);
    // The true lets the office merge adjoining cells into larger ranges, and the property is then
    // set on the whole collection in one call.
    ranges->addRangeAddresses(addresses, true);
    uno::Reference<beans::XPropertySet>(ranges, uno::UNO_QUERY_THROW)
        ->setPropertyValue(rtl::OUString::createFromAscii(name), value);
}

// As typed into an English office, whatever the document's language: the API reads formulas and
// numbers in its own English notation.
void CalcSpreadsheet::write_texts(const HeldCells& held)
{
    const auto& texts = held.texts();
    // Texts that fill a rectangle go out in a single call; other shapes are written cell by cell
    // below, so that cells in the gaps are left untouched.
    if (const auto block = held.text_block()) {
        // Both ends belong to the block, hence the + 1. From B3 to D4 there are 3 columns and 2
        // rows, and the text with k = 4 lands at row 1, column 1 of the block, which is C4.
        const int columns = block->last.column - block->first.column + 1;
        const int rows = block->last.row - block->first.row + 1;
        uno::Sequence<uno::Sequence<rtl::OUString>> formulas(rows);
        auto* row = formulas.getArray();
        for (int r = 0; r < rows; ++r)
            row[r].realloc(columns);
        // The texts come row by row and fill the block, so the k-th lands at row k / columns.
        int k = 0;
        for (const auto& text : texts) {
            row[k / columns].getArray()[k % columns] = ustring_of(text);
            ++k;
        }
        // setFormulaArray needs an array of exactly the range's size, so the range is cut from the
        // same corners as rows and columns.
        uno::Reference<sheet::XCellRangeFormula>(active_->sheet->getCellRangeByPosition(block->first.column,
                                                     block->first.row, block->last.column, block->last.row),
            uno::UNO_QUERY_THROW)
            ->setFormulaArray(formulas);
        return;
    }
    for (auto text = texts.constBegin(); text != texts.constEnd(); ++text)
        active_->sheet->getCellByPosition(text.key().column, text.key().row)->setFormula(ustring_of(text.value()));
}

void CalcSpreadsheet::select_active_cell()
{
    const auto& cell = active();
    view_->select(uno::Any(cell.sheet->getCellByPosition(cell.position.column, cell.position.row)));
    // Cleared only once the office has taken the selection; if select() throws, the flag stays set
    // and a later flush() tries again.
    selection_behind_ = false;
}

// Every cell gets its own format, so that what an earlier export or the operator left in a cell
// never shows through. The resistance and plain numbers take the document's language, so that a
// German sheet shows 1,00E+05; the date and time has no separator to localise.
sal_Int32 CalcSpreadsheet::number_format_key(ValueForm form)
{
    // Keys are looked up once per form and reused for the life of this object, since they belong
    // to its one document.
    if (auto known = number_format_keys_.constFind(static_cast<int>(form)); known != number_format_keys_.constEnd())
        return *known;
    uno::Reference<util::XNumberFormatsSupplier> supplier(document_, uno::UNO_QUERY_THROW);
    auto formats = supplier->getNumberFormats();
    uno::Reference<util::XNumberFormatTypes> types(formats, uno::UNO_QUERY_THROW);
    lang::Locale language;
    uno::Reference<beans::XPropertySet>(document_, uno::UNO_QUERY_THROW)->getPropertyValue("CharLocale") >>= language;
    sal_Int32 key = 0;
    switch (form) {
    case ValueForm::date_time: {
        // The same fixed locale is used to look the format up and to add it, so the result does
        // not depend on the document's language.
        const lang::Locale english("en", "US", "");
        key = formats->queryKey(ustring_of(DATE_TIME_FORMAT), english, false);
        // A negative key means the document does not have this format yet. Once added, it is found
        // by queryKey, so repeated exports do not add it again.
        if (key < 0)
            key = formats->addNew(ustring_of(DATE_TIME_FORMAT), english);
        break;
    }
    case ValueForm::resistance:
        key = types->getFormatIndex(i18n::NumberFormatIndex::SCIENTIFIC_000E00, language);
        break;
    case ValueForm::plain_number:
        key = types->getStandardIndex(language);
        break;
    }
    number_format_keys_.insert(static_cast<int>(form), key);
    return key;
}

// The width of '0' in the default cell style's font, on the device the document lays out for.
double CalcSpreadsheet::digit_width_twips()
{
    if (digit_width_twips_)
        return *digit_width_twips_;
    const sal_Int32 run = text_width_twips(QString(DIGIT_RUN_LENGTH, QLatin1Char('0')));
    if (run <= 0)
        throw SpreadsheetError("LibreOffice measured no width for the default cell font \"" + default_font_name_
            + "\": check that fonts are installed.");
    digit_width_twips_ = static_cast<double>(run) / DIGIT_RUN_LENGTH;
    return *digit_width_twips_;
}

sal_Int32 CalcSpreadsheet::text_width_twips(const QString& text)
{
    if (!default_font_.is()) {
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
        default_font_ = device->getFont(font);
        default_font_name_ = text_of(font.Name);
    }
    return default_font_->getStringWidth(ustring_of(text));
}
