#include "window/limits_editor.h"

#include "review/test_objects.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

const QString ALL_OBJECTS = QStringLiteral("All objects");
// In the order of LimitsEditor::Kind.
const QStringList KIND_NAMES{QStringLiteral("As for all objects"), QStringLiteral("Limits in ohms"),
    QStringLiteral("ESD material classes"), QStringLiteral("Insulation: at least")};

// Every digit the operator may have typed, in their own way of writing numbers.
QString typed_text(const std::optional<double>& ohms)
{
    return ohms ? QLocale().toString(*ohms, 'g', QLocale::FloatingPointShortest) : QString();
}

}

LimitsEditor::LimitsEditor(LimitSettings& settings, QWidget* parent)
    : QGroupBox(QStringLiteral("Limits"), parent)
    , settings_(settings)
    , object_(new QComboBox)
    , kind_(new QComboBox)
    , lower_(new QLineEdit)
    , upper_(new QLineEdit)
    , source_(new QLabel)
    , problem_(new QLabel)
{
    object_->setObjectName(QStringLiteral("limitsObject"));
    kind_->setObjectName(QStringLiteral("limitsKind"));
    lower_->setObjectName(QStringLiteral("lowerLimit"));
    upper_->setObjectName(QStringLiteral("upperLimit"));
    kind_->addItems(KIND_NAMES);
    source_->setWordWrap(true);
    problem_->setWordWrap(true);
    // Two fields a row, so the statistics above keep the height.
    auto* grid = new QGridLayout(this);
    const auto add = [grid](int row, int column, const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    };
    add(0, 0, QStringLiteral("&Object:"), object_);
    add(0, 2, QStringLiteral("&Judged by:"), kind_);
    add(1, 0, QStringLiteral("&Lower (\u03A9):"), lower_);
    add(1, 2, QStringLiteral("&Upper (\u03A9):"), upper_);
    grid->addWidget(source_, 2, 0, 1, 4);
    grid->addWidget(problem_, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    set_objects({});
    connect(object_, &QComboBox::currentIndexChanged, this, &LimitsEditor::show_chosen);
    connect(kind_, &QComboBox::activated, this, &LimitsEditor::take_kind);
    connect(lower_, &QLineEdit::editingFinished, this, &LimitsEditor::take_fields);
    connect(upper_, &QLineEdit::editingFinished, this, &LimitsEditor::take_fields);
}

void LimitsEditor::set_objects(const QStringList& descriptions)
{
    if (descriptions == descriptions_ && object_->count() > 0)
        return;
    const std::optional<QString> was = chosen();
    descriptions_ = descriptions;
    {
        // Whoever gives the objects goes on to show what the choice now is.
        const QSignalBlocker quiet(object_);
        object_->clear();
        object_->addItem(ALL_OBJECTS);
        for (const QString& description : descriptions_)
            object_->addItem(description_or_note(description));
        object_->setCurrentIndex(was ? static_cast<int>(descriptions_.indexOf(*was)) + 1 : 0);
    }
    show_chosen();
}

void LimitsEditor::choose(const QString& description)
{
    const qsizetype at = descriptions_.indexOf(description);
    if (at >= 0)
        object_->setCurrentIndex(static_cast<int>(at) + 1);
}

std::optional<QString> LimitsEditor::chosen() const
{
    const int at = object_->currentIndex();
    if (at <= 0 || at > descriptions_.size())
        return std::nullopt;
    return descriptions_[at - 1];
}

LimitSetting LimitsEditor::chosen_setting() const
{
    const std::optional<QString> object = chosen();
    return object ? settings_.of(*object) : settings_.for_all();
}

void LimitsEditor::show_chosen()
{
    if (showing_)
        return;
    const std::optional<QString> object = chosen();
    const std::optional<LimitSetting> own = object ? settings_.own(*object) : settings_.for_all();
    problem_->clear();
    if (auto* kinds = qobject_cast<QStandardItemModel*>(kind_->model()))
        kinds->item(AS_FOR_ALL)->setEnabled(object.has_value());
    showing_ = true;
    show_setting(own.value_or(settings_.for_all()));
    if (!own)
        kind_->setCurrentIndex(AS_FOR_ALL);
    showing_ = false;
    show_fields_for(kind_->currentIndex());
}

void LimitsEditor::show_setting(const LimitSetting& setting)
{
    switch (setting.kind) {
    case LimitSetting::Kind::limits:
        kind_->setCurrentIndex(LIMITS);
        break;
    case LimitSetting::Kind::esd_classes:
        kind_->setCurrentIndex(ESD_CLASSES);
        break;
    case LimitSetting::Kind::insulation:
        kind_->setCurrentIndex(INSULATION);
        break;
    }
    lower_->setText(typed_text(setting.limits.lower));
    upper_->setText(typed_text(setting.limits.upper));
    const QString source = setting_source(setting);
    source_->setText(source.isEmpty() ? QString() : QStringLiteral("Source: ") + source);
}

// "As for all objects" is an object's only; the fields take what the kind has.
void LimitsEditor::show_fields_for(int kind)
{
    const bool for_all = !chosen();
    if (for_all && kind == AS_FOR_ALL)
        kind_->setCurrentIndex(LIMITS);
    const int shown = kind_->currentIndex();
    lower_->setEnabled(shown == LIMITS || shown == INSULATION);
    upper_->setEnabled(shown == LIMITS);
    if (shown == INSULATION)
        upper_->clear();
    if (shown == ESD_CLASSES) {
        lower_->clear();
        upper_->clear();
    }
}

void LimitsEditor::take_kind()
{
    const int kind = kind_->currentIndex();
    problem_->clear();
    if (kind == AS_FOR_ALL) {
        if (chosen()) {
            keep(std::nullopt);
            show_chosen();
        } else {
            show_fields_for(kind);
        }
        return;
    }
    show_fields_for(kind);
    if (kind == ESD_CLASSES) {
        keep(LimitSetting{LimitSetting::Kind::esd_classes, {}});
        show_chosen();
        return;
    }
    take_fields();
}

void LimitsEditor::take_fields()
{
    if (showing_)
        return;
    const int kind = kind_->currentIndex();
    if (kind != LIMITS && kind != INSULATION)
        return;
    const LimitsReading reading
        = read_typed_limits(lower_->text(), kind == LIMITS ? upper_->text() : QString(), QLocale());
    if (!reading.limits) {
        problem_->setText(QStringLiteral("Not taken: ") + reading.problem + QLatin1Char('.'));
        return;
    }
    if (kind == INSULATION && !reading.limits->lower) {
        problem_->setText(QStringLiteral("Not taken: give the least resistance in the lower field."));
        return;
    }
    problem_->clear();
    const LimitSetting setting{
        kind == LIMITS ? LimitSetting::Kind::limits : LimitSetting::Kind::insulation, *reading.limits};
    if (setting == chosen_setting() && (chosen() ? settings_.own(*chosen()).has_value() : true))
        return;
    keep(setting);
    show_chosen();
}

void LimitsEditor::keep(const std::optional<LimitSetting>& setting)
{
    if (const std::optional<QString> object = chosen())
        settings_.set_own(*object, setting);
    else
        settings_.set_for_all(setting.value_or(LimitSetting{}));
    emit settingChanged();
}
