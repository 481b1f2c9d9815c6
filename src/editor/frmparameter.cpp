#include "editor/frmparameter.h"

TfrmParameter::TfrmParameter(QWidget *parent) : QDialog(parent) {}
