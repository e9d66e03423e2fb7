#include "tools/review_output.h"

#include "tools/backup_files_read.h"
#include "review/chart_picture.h"
#include "review/test_report.h"
#include "review/trend_chart.h"

#include <QLocale>

namespace {

const QString NOTHING_WRITTEN = QStringLiteral("nothing written");

QString write_report(const Invocation& invocation, const ReviewData& data, std::ostream& errors)
{
    const TestObjects objects = test_objects_said(data, errors);
    ReportContents contents;
    contents.title = invocation.title.value_or(default_report_title());
    contents.program = QStringLiteral("meterctl of Tesmar Connect " TESMAR_VERSION);
    contents.locale = QLocale();
    contents.settings = settings_given(invocation);
    contents.limits_source = GIVEN_LIMITS_SOURCE;
    return write_report_file(data, objects, contents, draw_report_plot(data, contents.locale), *invocation.output);
}

QString write_plot(const Invocation& invocation, const ReviewData& data)
{
    TrendChart chart;
    chart.draw_one_point_per_cell(QSize(PLOT_WIDTH, PLOT_HEIGHT) * POINT_CELLS_PER_PIXEL);
    chart.show_measurements(data);
    return save_chart_picture(chart, *invocation.output, QSize(PLOT_WIDTH, PLOT_HEIGHT));
}

}

int write_review_output(const Invocation& invocation, std::ostream& errors)
{
    ReviewData data;
    if (!read_backup_files_named(invocation.backup_files, data, errors, NOTHING_WRITTEN))
        return EXIT_FAILED;
    const QString problem
        = invocation.command == Command::report ? write_report(invocation, data, errors) : write_plot(invocation, data);
    if (problem.isEmpty())
        return EXIT_DONE;
    say(errors, problem);
    return EXIT_FAILED;
}
