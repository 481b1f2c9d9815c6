// Setup tool buttons: show a button pair for each family of setup tools found beside the
// program, and start a tool or bring its window to the front.
#include "app/frmmain.h"
#include "tools/setuptools.h"
#include "tools/x11activation.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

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
    // Read once: tools installed later show up at the next start of the program.
    FileListBox1->clear();
    FileListBox1->addItems(korvi::listToolFiles(AppDir));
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
    // Only a file of the program folder itself: a name must not lead anywhere else.
    if (name.isEmpty() || name.contains(u'/'))
        return;
    const QString path = AppDir + name;
    if (!QFileInfo(path).isFile())
        return; // removed since start-up
    const QString key = korvi::toolNameKey(name);
    if (korvi::isToolRunning(key)) {
        korvi::activateX11Window(key);
        return;
    }
    korvi::startTool(path);
}
