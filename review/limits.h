#pragma once
// Limits a test object's resistance must keep, and the verdict on each measurement. Either limit
// may be open; a measurement on a limit is within it, as a comparator's limits are.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

struct Limits {
    std::optional<double> lower;  // ohms
    std::optional<double> upper;

    bool operator==(const Limits&) const = default;
};

enum class Verdict : std::uint8_t { within, below, above };

Verdict verdict_of(const Limits& limits, double ohms);
// "within", "below", "above"
QString verdict_text(Verdict verdict);

// Why these limits cannot be taken, or empty: a limit that is no positive number of ohms, or a
// lower limit above the upper.
QString limits_problem(const Limits& limits);

// Limits as the command line takes them, LOW..HIGH with either side open: "1e4..1e11", "..1e9",
// "1e6..". The numbers take a decimal point whatever the locale.
struct LimitsReading {
    std::optional<Limits> limits;
    QString problem;  // why not, when there are none
};
LimitsReading read_limits(QStringView text);

// "1.23E+05", a resistance as the backup file writes it.
QString ohms_text(double ohms);

// "1.00E+04 to 1.00E+11 Ω", "at most 1.00E+09 Ω", "at least 1.00E+06 Ω", as the window and the
// report name limits.
QString limits_text(const Limits& limits);
