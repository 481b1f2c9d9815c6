// Loading and writing layout files, and the LOAD INI FILE and Save commands.
#include "app/frmmain.h"

void TfrmMain::LoadLayout(const QString &) {}
bool TfrmMain::WriteLayout(const QString &, QString *) { return false; }
void TfrmMain::btn_LoadClick() {}
void TfrmMain::btn_SaveClick() {}
void TfrmMain::OpenLayoutAtStart(const QString &) {}
