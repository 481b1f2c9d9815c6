#include "editor/frmparameter.h"

#include "app/frmmain.h"
#include "serial/serialportswindow.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

template <class W> W *place(W *w, const char *name, int x, int y, int width, int height)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

void paint(QWidget *w, const QColor &colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

QFrame *panel(QWidget *parent, const char *name, const QRect &r, const QColor &colour)
{
    auto *f = place(new QFrame(parent), name, r.x(), r.y(), r.width(), r.height());
    f->setFrameStyle(QFrame::NoFrame);
    paint(f, colour);
    return f;
}

QLabel *rightLabel(QWidget *parent, const char *name, const QString &caption, int x, int y)
{
    auto *l = place(new QLabel(caption, parent), name, x, y, 65, 24);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Tab enters a group of radio buttons at its checked button only, and the arrow keys move
// within the group (checking the button they reach). An unchecked button can still be clicked.
void tabAtCheckedButton(std::initializer_list<QRadioButton *> group)
{
    const QList<QRadioButton *> buttons(group);
    const auto update = [buttons] {
        const bool anyChecked = std::any_of(buttons.cbegin(), buttons.cend(),
                                            [](const QRadioButton *b) { return b->isChecked(); });
        for (QRadioButton *b : buttons) {
            const bool entry = anyChecked ? b->isChecked() : b == buttons.constFirst();
            b->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QRadioButton *b : buttons)
        QObject::connect(b, &QAbstractButton::toggled, b, update);
    update();
}

} // namespace

TfrmParameter::TfrmParameter(TfrmMain *owner) : QDialog(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("frmParameter"));
    setWindowTitle(QStringLiteral("Parameter"));
    // A fixed border: the client area keeps its size, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(267, 274);
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    setFont(f);

    // The outer panel has a 3-pixel raised bevel; its children sit inside it.
    pnlParameter = place(new QFrame(this), "pnlParameter", 0, 0, 267, 274);
    pnlParameter->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlParameter->setLineWidth(3);
    paint(pnlParameter, kSkyBlue);

    Panel2 = panel(pnlParameter, "Panel2", QRect(3, 3, 261, 80), kMoneyGreen);
    Label3 = rightLabel(Panel2, "Label3", QStringLiteral("Name："), 20, 12);
    edtName = place(new QLineEdit(Panel2), "edtName", 90, 12, 136, 24);
    Label4 = rightLabel(Panel2, "Label4", QStringLiteral("Type："), 20, 42);
    rbtnType01 = place(new QRadioButton(QStringLiteral("QL"), Panel2), "rbtnType01", 90, 42, 41, 24);
    rbtnType02 = place(new QRadioButton(QStringLiteral("RM800"), Panel2), "rbtnType02", 152, 42, 97, 24);
    rbtnType02->setChecked(true);

    Panel1 = panel(pnlParameter, "Panel1", QRect(3, 83, 261, 147), kMoneyGreen);
    GroupBox1 = place(new QGroupBox(Panel1), "GroupBox1", 0, 0, 261, 147);
    paint(GroupBox1, kMoneyGreen);
    rbtnManner01 =
        place(new QRadioButton(QStringLiteral("COM PORT："), GroupBox1), "rbtnManner01", 20, 23, 110, 24);
    cmbComPort = place(new QComboBox(GroupBox1), "cmbComPort", 135, 23, 89, 24);
    for (int port = 1; port <= 32; ++port)
        cmbComPort->addItem(QStringLiteral("COM %1").arg(port, 2, 10, QLatin1Char('0')));
    cmbComPort->setCurrentIndex(0);
    rbtnManner02 =
        place(new QRadioButton(QStringLiteral("TCP SERVER"), GroupBox1), "rbtnManner02", 20, 55, 110, 24);
    rbtnManner02->setChecked(true);
    Label5 = rightLabel(GroupBox1, "Label5", QStringLiteral("IP："), 20, 82);
    edtIP = place(new QLineEdit(GroupBox1), "edtIP", 88, 82, 136, 24);
    Label6 = rightLabel(GroupBox1, "Label6", QStringLiteral("PORT："), 20, 114);
    edtPort = place(new QLineEdit(GroupBox1), "edtPort", 88, 114, 136, 24);

    Panel3 = panel(pnlParameter, "Panel3", QRect(3, 230, 261, 41), kMoneyGreen);
    btnOK = place(new QPushButton(QStringLiteral("OK"), Panel3), "btnOK", 50, 8, 75, 25);
    btnCancel = place(new QPushButton(QStringLiteral("Cancel"), Panel3), "btnCancel", 135, 8, 75, 25);
    // Enter confirms the dialog (OK) from any field; on a focused button it presses that
    // button, so Enter on Cancel cancels.
    btnOK->setAutoDefault(true);
    btnCancel->setAutoDefault(true);
    btnOK->setDefault(true);

    tabAtCheckedButton({rbtnType01, rbtnType02});
    tabAtCheckedButton({rbtnManner01, rbtnManner02});

    // Which device a COM number opens is set in the "Serial ports" window: a small button in the
    // free space right of the COM choice (outside the tab order, which stays as it was), and the
    // COM choice's context menu for the keyboard. The COM choice's tooltip names the device.
    btnSerialPorts = place(new QToolButton(GroupBox1), "btnSerialPorts", 229, 23, 24, 24);
    btnSerialPorts->setText(QStringLiteral("…"));
    btnSerialPorts->setToolTip(QString::fromUtf16(korvi::kSerialPortsMenuText));
    btnSerialPorts->setFocusPolicy(Qt::NoFocus);
    connect(btnSerialPorts, &QToolButton::clicked, this, &TfrmParameter::showSerialPorts);
    auto *portsAction = new QAction(QString::fromUtf16(korvi::kSerialPortsMenuText), cmbComPort);
    portsAction->setObjectName(QStringLiteral("actionSerialPorts"));
    connect(portsAction, &QAction::triggered, this, &TfrmParameter::showSerialPorts);
    cmbComPort->addAction(portsAction);
    cmbComPort->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(cmbComPort, &QComboBox::currentIndexChanged, this, &TfrmParameter::updateComPortTip);
    updateComPortTip();

    connect(btnOK, &QPushButton::clicked, this, &TfrmParameter::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmParameter::btnCancelClick);
}

void TfrmParameter::btnOKClick()
{
    if (m_owner)
        m_owner->ApplyUnitParameter();
    accept();
}

void TfrmParameter::btnCancelClick()
{
    reject();
}

void TfrmParameter::showSerialPorts()
{
    auto *ports = new korvi::SerialPortsWindow(this, cmbComPort->currentIndex() + 1);
    connect(ports, &QDialog::finished, this, &TfrmParameter::updateComPortTip);
    ports->open(); // modal over this dialog only; deletes itself when closed
}

void TfrmParameter::updateComPortTip()
{
    const int index = cmbComPort->currentIndex();
    cmbComPort->setToolTip(index >= 0 ? korvi::describeComPort(index + 1) : QString());
}
