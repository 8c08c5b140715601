#include "mainwindow/FileDialogChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>

namespace {

// The platform's own dialogs refuse a file in a missing folder; Qt's dialog does not, so it is checked here
// before the dialog closes.
class ConfFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        if (acceptMode() == AcceptSave)
            addDefaultSuffix();
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty()) {
            const QDir folder = QFileInfo(files.constFirst()).absoluteDir();
            if (!folder.exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Папка не существует:\n") +
                                         QDir::toNativeSeparators(folder.absolutePath()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // Qt adds the default suffix only to a name without a dot, so "Объект д.15 корп.2" would be saved without
    // it and vanish from the filter. It is added to the name in the dialog's own edit (the one place the
    // dialog reads the name from while the edit has the focus) before the dialog asks about replacing an
    // existing file, so that the question is about the file really written.
    void addDefaultSuffix() {
        const QString suffix = QLatin1Char('.') + defaultSuffix();
        const QStringList files = selectedFiles();
        if (defaultSuffix().isEmpty() || files.isEmpty() || files.constFirst().endsWith(suffix, Qt::CaseInsensitive))
            return;
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && !edit->text().isEmpty())
            edit->setText(edit->text() + suffix);
    }
};

QString choose(QWidget* parent, const FileChooser::Request& request, QFileDialog::AcceptMode mode) {
    // Over the window that asks: a modal one (the series window) would otherwise cover the dialog.
    ConfFileDialog dialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(mode == QFileDialog::AcceptOpen ? QStringLiteral("Открыть")
                                                          : QStringLiteral("Сохранить как"));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, request.appendsTo);
    dialog.setNameFilters(request.filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (request.newestFirst) {
        // Only the program's own dialog lets its list be ordered.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
            view->sortByColumn(0, Qt::DescendingOrder);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString FileDialogChooser::openFileName(const Request& request) {
    return choose(m_parent, request, QFileDialog::AcceptOpen);
}

QString FileDialogChooser::saveFileName(const Request& request) {
    return choose(m_parent, request, QFileDialog::AcceptSave);
}
