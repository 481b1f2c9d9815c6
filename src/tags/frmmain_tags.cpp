// The two tag ID lists.
#include "app/frmmain.h"

#include <QComboBox>

void TfrmMain::btnAddTag01Click() {}
void TfrmMain::btnAddTag02Click() {}
bool TfrmMain::cmbTag01KeyPress(QChar) { return false; }
bool TfrmMain::cmbTag02KeyPress(QChar) { return false; }
bool TfrmMain::cmbTag01KeyDown(int) { return false; }
bool TfrmMain::cmbTag02KeyDown(int) { return false; }
void TfrmMain::cmbTag01KeyUp(int) {}
bool TfrmMain::SaveTagList(int, QComboBox *) { return true; }
QComboBox *TfrmMain::tagCombo(int listNumber) const { return listNumber == 1 ? cmbTag01 : cmbTag02; }
