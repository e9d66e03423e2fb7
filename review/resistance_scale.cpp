#include "review/resistance_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Prefix {
    int exponent;
    const char16_t* text;
};
constexpr std::array<Prefix, 11> PREFIXES{{
    {-15, u"f"},
    {-12, u"p"},
    {-9, u"n"},
    {-6, u"\u00B5"},
    {-3, u"m"},
    {0, u""},
    {3, u"k"},
    {6, u"M"},
    {9, u"G"},
    {12, u"T"},
    {15, u"P"},
}};
constexpr int LOWEST_DECADE = PREFIXES.front().exponent;
constexpr int HIGHEST_DECADE = PREFIXES.back().exponent + 2;
const QString OHM = QStringLiteral("\u03A9");
// Significant digits shown: as many as the backup file keeps.
constexpr int DIGITS = 3;
constexpr double ROUNDS_TO_THOUSAND = 999.5;
// Room above and below the outer marks, in steps, so their markers are drawn whole.
constexpr double MARGIN = 0.25;
// log10 of an exact power of ten may land just beside the whole number.
constexpr double ROUNDING = 1e-9;

const Prefix& prefix_for(int exponent)
{
    const int step = std::clamp(exponent - LOWEST_DECADE, 0, HIGHEST_DECADE - LOWEST_DECADE) / 3;
    return PREFIXES[static_cast<std::size_t>(std::min<int>(step, PREFIXES.size() - 1))];
}

}

ResistanceScale::ResistanceScale(const ResistanceExtent& extent, int decade_step)
    : step_(decade_step)
    , has_zero_(extent.has_zero)
{
    if (extent.least_above_zero > 0 && extent.greatest >= extent.least_above_zero) {
        lowest_decade_ = std::clamp(static_cast<int>(std::floor(std::log10(extent.least_above_zero) + ROUNDING)),
            LOWEST_DECADE, HIGHEST_DECADE - 1);
        highest_decade_ = std::clamp(
            static_cast<int>(std::ceil(std::log10(extent.greatest) - ROUNDING)), lowest_decade_ + 1, HIGHEST_DECADE);
    }
    // Marks on whole multiples of the step: 1 mΩ, 1 Ω, 1 kΩ for a step of three decades.
    lowest_decade_ = static_cast<int>(std::floor(double(lowest_decade_) / step_)) * step_;
    highest_decade_ = static_cast<int>(std::ceil(double(highest_decade_) / step_)) * step_;
    if (highest_decade_ == lowest_decade_)
        highest_decade_ += step_;
}

double ResistanceScale::position(double ohms) const
{
    if (ohms <= 0)
        return zero_row();
    return std::clamp(std::log10(ohms), double(LOWEST_DECADE), double(HIGHEST_DECADE));
}

double ResistanceScale::bottom() const { return (has_zero_ ? zero_row() : lowest_decade_) - MARGIN * step_; }

double ResistanceScale::top() const { return highest_decade_ + MARGIN * step_; }

double ResistanceScale::start() const { return (has_zero_ ? zero_row() : lowest_decade_) - step_; }

std::vector<ScaleMark> ResistanceScale::marks(const QLocale& locale) const
{
    std::vector<ScaleMark> marks;
    if (has_zero_)
        marks.push_back({zero_row(), ohms_with_prefix(0, locale)});
    for (int decade = lowest_decade_; decade <= highest_decade_; decade += step_)
        marks.push_back({double(decade), ohms_with_prefix(std::pow(10.0, decade), locale)});
    return marks;
}

std::vector<ScaleMark> ResistanceScale::marks_within(double low, double high, const QLocale& locale) const
{
    std::vector<ScaleMark> kept;
    for (const ScaleMark& mark : marks(locale))
        if (mark.at >= low && mark.at <= high)
            kept.push_back(mark);
    if (kept.size() >= 2)
        return kept;
    // Below the lowest decade lies the row of 0 Ω, no logarithm.
    const double log_low = std::max(low, double(lowest_decade_));
    if (log_low >= high)
        return kept;
    std::vector<ScaleMark> finer;
    if (has_zero_ && zero_row() >= low)
        finer.push_back({zero_row(), ohms_with_prefix(0, locale)});
    const std::size_t zero_marks = finer.size();
    for (auto decade = static_cast<int>(std::floor(log_low)); decade <= static_cast<int>(std::ceil(high)); ++decade)
        for (const double times : {1.0, 2.0, 5.0}) {
            const double ohms = times * std::pow(10.0, decade);
            if (std::log10(ohms) >= log_low && std::log10(ohms) <= high)
                finer.push_back({std::log10(ohms), ohms_with_prefix(ohms, locale)});
        }
    if (finer.size() - zero_marks >= 2)
        return finer;
    finer.insert(finer.begin() + static_cast<std::ptrdiff_t>(zero_marks),
        {log_low, ohms_with_prefix(std::pow(10.0, log_low), locale)});
    finer.push_back({high, ohms_with_prefix(std::pow(10.0, high), locale)});
    return finer;
}

QString ohms_with_prefix(double ohms, const QLocale& locale)
{
    if (!(ohms > 0))
        return locale.toString(0) + QLatin1Char(' ') + OHM;
    const Prefix* prefix = &prefix_for(static_cast<int>(std::floor(std::log10(ohms) + ROUNDING)));
    double mantissa = ohms / std::pow(10.0, prefix->exponent);
    // 999.6 kΩ reads 1 MΩ once rounded.
    if (mantissa >= ROUNDS_TO_THOUSAND && prefix != &PREFIXES.back()) {
        ++prefix;
        mantissa /= 1000;
    }
    // 'g' leaves out trailing zeros; beyond the last prefix the whole number is written out.
    const QString number
        = mantissa >= ROUNDS_TO_THOUSAND ? locale.toString(mantissa, 'f', 0) : locale.toString(mantissa, 'g', DIGITS);
    return number + QLatin1Char(' ') + QString::fromUtf16(prefix->text) + OHM;
}
