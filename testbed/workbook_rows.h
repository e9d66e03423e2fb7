#pragma once
// The texts of a workbook's sheet, row by row, as its XML holds them, read with unzip: what a
// test compares of the cells a workbook writes as text. A Linux program, so not on Windows.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Each row's texts, joined by " | ": "Bench 3 mat | below". `sheet` counts from 1.
inline std::vector<std::string> sheet_texts(const QString& workbook, int sheet)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", workbook, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)});
    if (!unzip.waitForFinished(30'000) || unzip.exitCode() != 0)
        return {"unzip failed: " + unzip.readAllStandardError().toStdString()};
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    static const QRegularExpression row_pattern("<row [^>]*>(.*?)</row>");
    static const QRegularExpression text_pattern("<t[^>]*>(.*?)</t>");
    std::vector<std::string> rows;
    for (const QRegularExpressionMatch& row : row_pattern.globalMatch(xml)) {
        QStringList texts;
        for (const QRegularExpressionMatch& text : text_pattern.globalMatch(row.captured(1)))
            texts << text.captured(1);
        rows.push_back(texts.join(" | ").toStdString());
    }
    return rows;
}
