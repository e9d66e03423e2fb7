#include "window/save_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {

const SavedFileType& type_of(const std::vector<SavedFileType>& types, const QString& filter)
{
    for (const SavedFileType& type : types)
        if (type.filter == filter)
            return type;
    return types.front();
}

}

QString ask_where_to_save(QWidget* parent, const QString& title, const QString& folder, const QString& first_name,
    const std::vector<SavedFileType>& types)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const SavedFileType& type : types)
        filters << type.filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(types.front().suffix);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, &types](const QString& filter) { dialog.setDefaultSuffix(type_of(types, filter).suffix); });
    dialog.selectFile(first_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().front();
    for (const SavedFileType& type : types)
        if (path.endsWith(QLatin1Char('.') + type.suffix, Qt::CaseInsensitive))
            return path;
    // A name typed with an ending of its own ("Review.v2") keeps it and gets the type's as well.
    return path + QLatin1Char('.') + type_of(types, dialog.selectedNameFilter()).suffix;
}
