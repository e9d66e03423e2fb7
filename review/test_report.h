#pragma once
// The report of a review as a PDF file, for handing to a customer: the title, the program and
// version, the meter's model and version when known, the count of measurements and their date
// range, how many stood twice and were taken once, the limits or classes judged by with their
// source, the trend plot (on the first page, however many objects follow), a table of the test
// objects with their statistics (and the count within the limits and the verdict, or the class,
// each by the object's own setting), and the measurements object by object as a table with the
// columns chosen (and each one's verdict or class), its heading repeated on every page, and "Page 2 of 5" at the foot
// of each. A4, or Letter where the locale measures in US units. The file is written whole under a temporary name and
// then put in place, so a full disk leaves no half report and an earlier file as it was.

#include "review/limit_setting.h"
#include "review/test_objects.h"
#include "backup/backup_reading.h"
#include "link/column_layout.h"

#include <QImage>
#include <QLocale>
#include <QString>

#include <optional>

struct ReportContents {
    QString title;
    QString program;  // "Tesmar Connect 2.0.10"
    std::optional<QString> meter_model;
    std::optional<QString> meter_version;
    // The table's columns besides the resistance; the fill plays no part.
    ColumnLayout columns;
    // Paper size, and the plot's labels.
    QLocale locale;
    // What each test object is judged by: limits, the classes its measurements are named by, or
    // neither. One setting for every object is stated once; settings that differ, each under its
    // object in the objects' table.
    ObjectSettings settings{};
    // Where limits typed in come from ("given on meterctl's command line"); a preset names its own.
    QString limits_source{};
};

// The default title.
QString default_report_title();

// The report is made in two steps, so that a window can keep its thread free for the long one:

// The plot as the report shows it. Draws a chart, so it runs on the thread of the QApplication;
// quick beside the next step.
QImage draw_report_plot(const ReviewData& data, const QLocale& locale);

// Lays the report of these test objects of `data` out around that plot and writes it: empty when
// written, else what went wrong and what to do. Paints only on a PDF writer of its own, so it may
// run on any thread; a few seconds for 100,000 measurements.
QString write_report_file(const ReviewData& data, const TestObjects& objects, const ReportContents& contents,
    const QImage& plot, const QString& path);
// The same of every test object `data` holds.
QString write_report_file(
    const ReviewData& data, const ReportContents& contents, const QImage& plot, const QString& path);

// Both steps in a row, on the thread of the QApplication.
QString write_test_report(const ReviewData& data, const ReportContents& contents, const QString& path);

// A report is a PDF document, its name ending so.
inline const QString REPORT_SUFFIX = QStringLiteral(".pdf");
