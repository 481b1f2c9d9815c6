// Edit mode, device commands, marker mouse handling and the map picture.
#include "app/frmmain.h"

void TfrmMain::btn_NewClick() {}
void TfrmMain::btn_EditClick() {}
void TfrmMain::btn_ADDClick() {}
void TfrmMain::btn_DeleteClick() {}
void TfrmMain::btn_CancelClick() {}
void TfrmMain::edtXKeyPress(QChar) {}
void TfrmMain::edtYKeyPress(QChar) {}
void TfrmMain::imgMapDblClick() {}
void TfrmMain::UnitMouseDown(QObject *, Qt::MouseButton, int, int) {}
void TfrmMain::UnitMouseMove(QObject *, Qt::MouseButtons, int, int) {}
void TfrmMain::UnitMouseUp(QObject *, Qt::MouseButton, int, int) {}
void TfrmMain::UnitDblClick(QObject *) {}
void TfrmMain::ApplyUnitParameter() {}
void TfrmMain::btn_LOADPICClick() {}
void TfrmMain::btnClearClick() {}
