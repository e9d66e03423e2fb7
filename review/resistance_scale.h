#pragma once
// The plot's resistance scale: log10 of the resistance in ohms, whole decades labelled with
// engineering prefixes, and a row of its own below the lowest decade for 0 Ω (a short), which no
// logarithm reaches.

#include <QLocale>
#include <QString>

#include <vector>

// A label on the resistance axis, at log10 of its value.
struct ScaleMark {
    double at;
    QString label;
};

// What the plot's resistance axis must hold: the least resistance above 0, the greatest, and
// whether any is 0.
struct ResistanceExtent {
    double least_above_zero = 0;
    double greatest = 0;
    bool has_zero = false;
};

class ResistanceScale {
public:
    // Marks every `decade_step` decades, from the one at or below the least resistance above 0 to
    // the one at or above the greatest, at least two; with 0 Ω among them, its row one step below.
    // Resistances beyond the prefixes are drawn at the edge.
    explicit ResistanceScale(const ResistanceExtent& extent, int decade_step = 1);

    // Where a resistance is drawn.
    double position(double ohms) const;
    // The axis' ends, with room for a marker at the first and last mark.
    double bottom() const;
    double top() const;
    // Where the band below the first mark starts: a category axis labels the ends of its bands.
    double start() const;
    std::vector<ScaleMark> marks(const QLocale& locale) const;
    // The marks inside a zoomed view from `low` to `high`: the decades; where fewer than two fall
    // inside, 1, 2 and 5 times each decade; where still fewer, those and the view's own ends.
    std::vector<ScaleMark> marks_within(double low, double high, const QLocale& locale) const;

private:
    double zero_row() const { return lowest_decade_ - step_; }

    int lowest_decade_ = 0;
    int highest_decade_ = 1;
    int step_;
    bool has_zero_;
};

// "1.23 MΩ", "470 kΩ", "0 Ω": the resistance with an engineering prefix, in the locale's digits.
QString ohms_with_prefix(double ohms, const QLocale& locale);
