// Setup tool buttons: show a button pair for each family of setup tools found beside the
// program, and start a tool or bring its window to the front.
#include "app/frmmain.h"
#include "tools/setuptools.h"
#include "tools/x11activation.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// Starts (or activates) every listed tool of `family`, in list order.
void runToolsOf(TfrmMain &w, korvi::ToolFamily family)
{
    for (int i = 0; i < w.FileListBox1->count(); ++i) {
        const QString name = w.FileListBox1->item(i)->text();
        if (korvi::toolFamily(name) == family)
            w.RunSetupTool(name);
    }
}

} // namespace

void TfrmMain::fillFileList()
{
    // Read once: tools installed later show up at the next start of the program. The tool folders
    // are the program folder, or (installed) the user's and the package's tools folders; a name
    // found in two of them is listed once and started from the first.
    FileListBox1->clear();
    QStringList names;
    for (const QString &folder : m_folders.toolFolders()) {
        for (const QString &name : korvi::listToolFiles(folder)) {
            if (!names.contains(name))
                names.append(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    FileListBox1->addItems(names);
}

void TfrmMain::FormShow()
{
    if (FileListBox1->count() > 1) {
        for (QPushButton *b : {btn_SetupQL, btn_SetupRM800, btn_SetupT5, btn_SetupT7})
            b->setEnabled(true);
    }
    // A button once shown stays shown.
    for (int i = 0; i < FileListBox1->count(); ++i) {
        switch (korvi::toolFamily(FileListBox1->item(i)->text())) {
        case korvi::ToolFamily::Rm800:
            btn_SetupRM800->show();
            btn_SetupT7->show();
            break;
        case korvi::ToolFamily::Korvi:
            btn_SetupQL->show();
            btn_SetupT5->show();
            break;
        case korvi::ToolFamily::None:
            break;
        }
    }
}

void TfrmMain::btn_SetupQLClick()
{
    runToolsOf(*this, korvi::ToolFamily::Korvi);
}
void TfrmMain::btn_SetupT5Click()
{
    runToolsOf(*this, korvi::ToolFamily::Korvi);
}
void TfrmMain::btn_SetupRM800Click()
{
    runToolsOf(*this, korvi::ToolFamily::Rm800);
}
void TfrmMain::btn_SetupT7Click()
{
    runToolsOf(*this, korvi::ToolFamily::Rm800);
}

// `name` is the file's name as listed. The file is started under that name; the upper-cased form
// serves the running check and the window search. A tool that already runs is not started again:
// its window is brought to the front when it can be found, otherwise nothing happens.
void TfrmMain::RunSetupTool(const QString &name)
{
    // Only a file of a tool folder itself: a name must not lead anywhere else.
    if (name.isEmpty() || name.contains(u'/'))
        return;
    QString path;
    for (const QString &folder : m_folders.toolFolders()) {
        if (QFileInfo(folder + name).isFile()) {
            path = folder + name;
            break;
        }
    }
    if (path.isEmpty())
        return; // removed since start-up
    const QString key = korvi::toolNameKey(name);
    if (korvi::isToolRunning(key)) {
        korvi::activateX11Window(key);
        return;
    }
    korvi::startTool(path);
}
