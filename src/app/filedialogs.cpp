#include "app/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace korvi {
namespace {

std::optional<QString> runDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &folder,
                                 const QString &proposedName, const QString &filter,
                                 QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    // Layouts are saved over without a question, as the layout commands expect.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

std::optional<QString> FileDialogs::openFile(QWidget *parent, const QString &folder,
                                             const QString &proposedName, const QString &filter)
{
    return runDialog(parent, QFileDialog::AcceptOpen, folder, proposedName, filter, QFileDialog::AnyFile);
}

std::optional<QString> FileDialogs::saveFile(QWidget *parent, const QString &folder,
                                             const QString &proposedName, const QString &filter)
{
    return runDialog(parent, QFileDialog::AcceptSave, folder, proposedName, filter, QFileDialog::AnyFile);
}

std::optional<QString> FileDialogs::openPicture(QWidget *parent, const QString &folder, const QString &filter)
{
    return runDialog(parent, QFileDialog::AcceptOpen, folder, QString(), filter, QFileDialog::ExistingFile);
}

std::optional<QString> FileDialogs::chooseFolder(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void FileDialogs::showError(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QStringLiteral("korvi-signal-test"), text);
}

bool FileDialogs::askQuestion(QWidget *parent, const QString &text, const QString &yesText,
                              const QString &noText)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("korvi-signal-test"), text, QMessageBox::NoButton,
                    parent);
    QPushButton *yes = box.addButton(yesText, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(noText, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace korvi
