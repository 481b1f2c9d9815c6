#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TfrmMain;

// The parameter dialog of one device: its name, reader model and link. The main window fills
// the fields before showing it; OK hands them back through TfrmMain::ApplyUnitParameter.
class TfrmParameter : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmParameter(TfrmMain *owner);

    QFrame *pnlParameter = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *Label4 = nullptr;
    QRadioButton *rbtnType01 = nullptr;
    QRadioButton *rbtnType02 = nullptr;
    QFrame *Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *rbtnManner01 = nullptr;
    QComboBox *cmbComPort = nullptr;
    QRadioButton *rbtnManner02 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *edtIP = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *edtPort = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // Beside the COM choice, where nothing else stands: opens the "Serial ports" window.
    QToolButton *btnSerialPorts = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();

    // Opens the "Serial ports" window over the dialog, on the COM number chosen.
    void showSerialPorts();

private:
    void updateComPortTip();

    TfrmMain *m_owner;
};
