#pragma once

#include <QDialog>

class TfrmParameter : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmParameter(QWidget *parent = nullptr);
};
