#pragma once
// What the operator sets for a test object in the review: limits in ohms (either may be open), the
// ESD material classes, or a least insulation resistance; how the user's settings keep it; and
// limits as typed into the window's two fields, in the operator's own way of writing numbers.

#include "review/limits.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>

struct ClassPreset;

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

// Whether the setting gives each measurement a verdict: limits with a side set, or a least
// insulation resistance. Open limits judge nothing, and the classes name a class instead.
bool gives_verdicts(const LimitSetting& setting);
// The classes the setting names each measurement by; none but for the ESD classes.
const ClassPreset* classes_named(const LimitSetting& setting);

// Each test object's setting as a plain value, for work on a thread that must not read the user's
// settings: by description, and one for any object not among them.
struct ObjectSettings {
    std::map<QString, LimitSetting> by_description;
    LimitSetting others;

    LimitSetting of(const QString& description) const;
};

// What a measurement is judged by, as a report or a workbook states it: "1.00E+04 to 1.00E+11 Ω
// (SOURCE)", the source a preset's own or else `typed_source`, where the limits were typed; the
// classes with their bounds and source; empty for a setting that judges nothing.
QString setting_text(const LimitSetting& setting, const QString& typed_source = {});

// The heading of a column of verdicts, of classes, or of both: "Verdict", "Class", "Verdict or Class".
QString judgement_heading(bool verdicts, bool classes);

// A measurement's verdict ("within", "below", "above"), or its class ("dissipative") under the
// classes; empty for a setting that judges nothing.
QString measurement_judgement(const LimitSetting& setting, double ohms);

// As the user's settings keep it, with a decimal point whatever the locale and every digit:
// "limits 10000..100000000000", "limits none", "esd", "insulation 1e+20".
QString stored_setting(const LimitSetting& setting);
// None for a text that is no setting, as a settings file edited by hand may hold.
std::optional<LimitSetting> read_stored_setting(QStringView text);

// The lower and upper limit as typed, each empty when open, the numbers as `locale` writes them
// ("1,5E4" in German): refused with the reason when one is no positive number, or the lower is above
// the upper.
LimitsReading read_typed_limits(const QString& lower, const QString& upper, const QLocale& locale);
