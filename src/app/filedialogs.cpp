#include "app/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace korvi {
namespace {

// Qt's own file dialog reads a typed name that holds a double quote as a list of quoted names
// and keeps only what stands between the first pair of quotes: 工地 "B" 2.ini became "B" in the
// dialog's folder, and a path through a folder "site" became "site". These dialogs choose one
// file, where a quote is just a character of the name, so such a name is taken as typed.
// (A platform's native dialog never passes through here; it takes names as typed already.)
class SingleFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The typed path when it held a quote, else empty: then Qt's own choice stands.
    const QString &literalPath() const { return m_literalPath; }

protected:
    void accept() override
    {
        const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        const QFileInfo info(path);
        if (info.isDir()) {
            // As for any folder typed: the dialog goes there.
            setDirectory(path);
            if (auto *e = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                e->clear();
            return;
        }
        if (fileMode() == QFileDialog::ExistingFile && !info.isFile()) {
            QMessageBox::warning(this, windowTitle(),
                                 QObject::tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                                     .arg(QDir::toNativeSeparators(path)));
            return;
        }
        m_literalPath = path;
        QDialog::accept();
    }

private:
    QString m_literalPath;
};

std::optional<QString> runDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &folder,
                                 const QString &proposedName, const QString &filter,
                                 QFileDialog::FileMode fileMode)
{
    SingleFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    // Layouts are saved over without a question, as the layout commands expect.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (!dialog.literalPath().isEmpty())
        return QDir::toNativeSeparators(dialog.literalPath());
    if (dialog.selectedFiles().isEmpty())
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

std::optional<double> FileDialogs::askNumber(QWidget *parent, const QString &text, double value, double min,
                                             double max, int decimals)
{
    bool ok = false;
    const double number = QInputDialog::getDouble(parent, QStringLiteral("korvi-signal-test"), text, value,
                                                  min, max, decimals, &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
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
