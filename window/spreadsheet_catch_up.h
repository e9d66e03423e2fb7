#pragma once
// What the spreadsheet missed while streamed exports were paused, and the copies that make up for
// it. The missed measurements are always the table's last rows, since each one after the first
// missed is refused too.

#include <QString>

#include <deque>

class SpreadsheetCatchUp {
public:
    // A streamed export failed with `reason`, letting go of `records` measurements.
    void pause(const QString& reason, int records);
    // A streamed measurement the paused queue refused.
    void count_refused() { ++missed_; }
    bool paused() const { return !reason_.isEmpty(); }
    int missed() const { return missed_; }
    // "Clear List": the table's rows, missed ones among them, are gone.
    void forget_missed() { missed_ = 0; }

    // "Copy to Excel" started; it covers every measurement missed so far.
    void copy_started() { copies_.push_back(missed_); }
    bool copying() const { return !copies_.empty(); }
    // The oldest copy under way ended. One that succeeded ends the pause; it returns how many
    // measurements were refused while it ran, which are still to be streamed.
    int copy_ended(bool succeeded);

    // The line that says the pause, its reason's first clause and the count; empty while not paused.
    QString paused_line() const;
    const QString& reason() const { return reason_; }

private:
    QString reason_;
    int missed_ = 0;
    // For each copy under way, in order, how many missed measurements it covers.
    std::deque<int> copies_;
};
