// Setup tool buttons.
#include "app/frmmain.h"

void TfrmMain::fillFileList() {}
void TfrmMain::FormShow() {}
void TfrmMain::btn_SetupQLClick() {}
void TfrmMain::btn_SetupRM800Click() {}
void TfrmMain::btn_SetupT5Click() {}
void TfrmMain::btn_SetupT7Click() {}
void TfrmMain::RunSetupTool(const QString &) {}
