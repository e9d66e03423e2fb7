#pragma once
// What the operator sets for a test object in the review: limits in ohms (either may be open), the
// ESD material classes, or a least insulation resistance; how the user's settings keep it; and
// limits as typed into the window's two fields, in the operator's own way of writing numbers.

#include "review/limits.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

struct LimitSetting {
    enum class Kind : std::uint8_t { limits, esd_classes, insulation };
    Kind kind = Kind::limits;
    // What a verdict takes: open for the classes, which name a class and judge none; the least
    // resistance, the upper open, for insulation.
    Limits limits;

    bool operator==(const LimitSetting&) const = default;
};

// Where a preset comes from ("ANSI/ESD S541"); empty for limits typed in.
QString setting_source(const LimitSetting& setting);

// Whether the setting judges or classes measurements at all: limits with both ends open do not.
bool judges(const LimitSetting& setting);

// What a measurement is judged by, as a report or a workbook states it: "1.00E+04 to 1.00E+11 Ω",
// "at least 1.00E+08 Ω (SOURCE)", "conductive below 1.00E+04 ohms, ... (ANSI/ESD S541)"; empty
// for limits with both ends open.
QString setting_text(const LimitSetting& setting);

// A measurement's verdict ("within", "below", "above"), or its class ("dissipative") under the
// classes; empty for a setting that judges nothing.
QString judgement_of(const LimitSetting& setting, double ohms);

// As the user's settings keep it, with a decimal point whatever the locale and every digit:
// "limits 10000..100000000000", "limits none", "esd", "insulation 1e+20".
QString stored_setting(const LimitSetting& setting);
// None for a text that is no setting, as a settings file edited by hand may hold.
std::optional<LimitSetting> read_stored_setting(QStringView text);

// The lower and upper limit as typed, each empty when open, the numbers as `locale` writes them
// ("1,5E4" in German): refused with the reason when one is no positive number, or the lower is above
// the upper.
LimitsReading read_typed_limits(const QString& lower, const QString& upper, const QLocale& locale);
