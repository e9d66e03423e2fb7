#pragma once
// Presets an operator picks instead of typing limits, each with the source it comes from: the
// material classes of ESD control, and a least insulation resistance.

#include "review/limits.h"
#include "backup/backup_reading.h"

#include <QString>

#include <cstddef>
#include <span>
#include <vector>

// One class of a preset: from the previous class's bound up to below its own.
struct ResistanceClass {
    const char* name;  // "dissipative"
    double below;      // ohms; infinity for the last class
};

// Classes that cover every resistance from 0 Ω up, in that order.
struct ClassPreset {
    const char* name;    // "esd", as meterctl's --class takes it
    const char* source;  // "ANSI/ESD S541"
    std::span<const ResistanceClass> classes;
};

// Conductive below 1 × 10^4 Ω, dissipative from 1 × 10^4 to below 1 × 10^11 Ω, insulative from
// 1 × 10^11 Ω.
const ClassPreset& esd_material_classes();

// The index into preset.classes of the class that `ohms` falls in.
std::size_t class_of(const ClassPreset& preset, double ohms);

// How many of the measurements fall in each class, by index into preset.classes.
std::vector<std::size_t> class_counts(
    const ClassPreset& preset, const ReviewData& data, const std::vector<std::size_t>& measurements);

// "dissipative" when every one of the measurements falls in that class, else "mixed" with the
// count in each class present: "mixed (conductive 2, dissipative 5)".
QString classes_of_text(
    const ClassPreset& preset, const ReviewData& data, const std::vector<std::size_t>& measurements);

// "conductive below 1.00E+04 ohms, dissipative from 1.00E+04 to below 1.00E+11 ohms, insulative
// from 1.00E+11 ohms (ANSI/ESD S541)"
QString classes_text(const ClassPreset& preset);

// A least insulation resistance, for windings, cables and insulating mats: at least `ohms`, no
// upper limit.
struct LimitPreset {
    Limits limits;
    QString name;  // "at least 1.00E+08 Ω"
    QString source;
};
LimitPreset insulation_at_least(double ohms);
