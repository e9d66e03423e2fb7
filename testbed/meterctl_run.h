#pragma once
// meterctl run as the operator runs it, to its end, with what it printed. The test target that
// includes this defines METERCTL_PATH.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

struct Finished {
    int exit_code = -1;
    QString out;
    QString err;
};

inline Finished run_meterctl(
    const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(METERCTL_PATH), arguments);
    // A generous bound so that a hung run fails the test instead of stalling it.
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "meterctl " << arguments.join(' ').toStdString() << " did not finish";
        return {};
    }
    Finished finished;
    finished.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Lines end in '\n' here whichever line end the system prints.
    finished.out = QString::fromLocal8Bit(process.readAllStandardOutput()).replace("\r\n", "\n");
    finished.err = QString::fromLocal8Bit(process.readAllStandardError()).replace("\r\n", "\n");
    return finished;
}

// The whole run, for a failed expectation's message.
inline std::string report_of(const Finished& run)
{
    return "exit " + std::to_string(run.exit_code) + "\nstdout:\n" + run.out.toStdString() + "stderr:\n"
        + run.err.toStdString();
}
