#pragma once
// Beside the review's table: the limits of the chosen test object, or of all objects, which an
// object without its own takes. Limits are a lower and an upper one in ohms, either open, typed in
// the operator's own numbers; or a preset, with its source beside it. Limits that cannot hold are
// refused where they are typed, with the reason, and the setting before stays.

#include "window/limit_settings.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

class LimitsEditor final : public QGroupBox {
    Q_OBJECT
public:
    explicit LimitsEditor(LimitSettings& settings, QWidget* parent = nullptr);

    // The objects to choose among, by description; the choice stays where it can, and no
    // change of the object box is signalled.
    void set_objects(const QStringList& descriptions);
    // Chooses the object, as the table's current row names it.
    void choose(const QString& description);
    // None: all objects.
    std::optional<QString> chosen() const;
    // What the chosen object is judged by.
    LimitSetting chosen_setting() const;

    QComboBox* object_box() const { return object_; }
    QComboBox* kind_box() const { return kind_; }
    QLineEdit* lower_field() const { return lower_; }
    QLineEdit* upper_field() const { return upper_; }
    QLabel* source_label() const { return source_; }
    QLabel* problem_label() const { return problem_; }

signals:
    // A setting was changed and kept.
    void settingChanged();

private:
    enum Kind { AS_FOR_ALL, LIMITS, ESD_CLASSES, INSULATION };

    void show_chosen();
    void show_setting(const LimitSetting& setting);
    void show_fields_for(int kind);
    void take_kind();
    void take_fields();
    void keep(const std::optional<LimitSetting>& setting);

    LimitSettings& settings_;
    QStringList descriptions_;
    QComboBox* object_;
    QComboBox* kind_;
    QLineEdit* lower_;
    QLineEdit* upper_;
    QLabel* source_;
    QLabel* problem_;
    // While the fields are filled from a setting, their signals change nothing.
    bool showing_ = false;
};
