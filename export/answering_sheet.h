#pragma once
// A spreadsheet that tells the export queue each time the application has answered one of its calls
// (spreadsheet_answered), so that the queue's bound is on each wait for an answer: a long copy into
// an application that keeps answering is not given up.

#include "export/export_queue.h"
#include "export/spreadsheet.h"

#include <memory>
#include <utility>

class AnsweringSheet final : public Spreadsheet {
public:
    explicit AnsweringSheet(std::unique_ptr<Spreadsheet> sheet) : sheet_(std::move(sheet)) {}

    SheetRoom writable_room() override { return answered(sheet_->writable_room()); }
    void show() override
    {
        answered([this] { sheet_->show(); });
    }
    void align_active_cell_left() override
    {
        answered([this] { sheet_->align_active_cell_left(); });
    }
    void set_active_value(const QVariant& value) override
    {
        answered([&] { sheet_->set_active_value(value); });
    }
    double active_column_width() override { return answered(sheet_->active_column_width()); }
    void set_active_column_width(double characters) override
    {
        answered([&] { sheet_->set_active_column_width(characters); });
    }
    double characters_for(const QString& text) override { return answered(sheet_->characters_for(text)); }
    void select_offset(int rows, int columns) override
    {
        answered([&] { sheet_->select_offset(rows, columns); });
    }
    void flush() override
    {
        answered([this] { sheet_->flush(); });
    }

private:
    template <typename Call>
    void answered(Call call)
    {
        call();
        spreadsheet_answered();
    }
    static SheetRoom answered(SheetRoom room)
    {
        spreadsheet_answered();
        return room;
    }
    static double answered(double width)
    {
        spreadsheet_answered();
        return width;
    }

    std::unique_ptr<Spreadsheet> sheet_;
};
