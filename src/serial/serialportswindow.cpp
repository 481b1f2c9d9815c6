/*
 * Shows the serial ports present on this machine beside the 32 COM numbers and lets the user tie
 * one to the other. rescan() reads the ports, the map and the serial folder into members, and the
 * tables, buttons and edits work from those copies until the next tick. A finished edit is in the
 * settings and is followed by a rescan. SerialPortsControl opens the window from the map menu and
 * puts up the message about a device that may not be opened.
 */
#include "serial/serialportswindow.h"

#include "app/mapwindow.h"
#include "serial/seriallinknotices.h"
#include "session/runsession.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvi {

namespace {

// One whole row is selected at a time, so the first of selectedItems() is enough to tell which row
// it is.
QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    return table;
}

// Touches only cells whose text differs, so a rescan that finds nothing new leaves the table
// alone. The first pass over a row creates its items, also for empty cells.
void setRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem *item = table->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            table->setItem(row, c, item);
        }
        if (item->text() != cells[c]) {
            item->setText(cells[c]);
            item->setToolTip(cells[c]);
        }
    }
}

QString usbId(const PresentPort &p)
{
    if (!p.hasIds)
        return {};
    // Lower-case hex padded to four digits, the most a 16-bit id needs: vendor 0x12 and product
    // 0xab give "0012:00ab".
    return QStringLiteral("%1:%2")
        .arg(p.vendorId, 4, 16, QLatin1Char('0'))
        .arg(p.productId, 4, 16, QLatin1Char('0'));
}

} // namespace

SerialPortsWindow::SerialPortsWindow(QWidget *parent, int comPortNo) : QDialog(parent)
{
    setObjectName(QStringLiteral("serialPortsWindow"));
    setWindowTitle(tr("Serial ports"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Serial ports present now:"), this));
    m_present = makeTable(this, "presentTable",
                          {tr("System path"), tr("Stable path"),
                           tr("Description"), tr("Maker"),
                           tr("Serial number"), tr("USB id"), QStringLiteral("COM")});
    layout->addWidget(m_present, 2);
    layout->addWidget(new QLabel(tr("COM numbers of the layouts:"), this));
    m_coms = makeTable(this, "comTable",
                       {QStringLiteral("COM"), tr("Mapped to"), tr("Opens now")});
    // The number of rows stays fixed: row n - 1 is COM n, which fillComs() and selectedCom() both
    // rely on.
    m_coms->setRowCount(kMaxComPort);
    layout->addWidget(m_coms, 3);
    // Columns follow what they show: paths change as adapters and the map change.
    m_present->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_coms->horizontalHeader()->setStretchLastSection(false);
    m_coms->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_coms->horizontalHeader()->setSectionResizeMode(MappedPath, QHeaderView::Stretch);

    auto *buttons = new QHBoxLayout;
    m_assign = new QPushButton(tr("Assign port to COM"), this);
    m_assign->setObjectName(QStringLiteral("btnAssign"));
    m_remove = new QPushButton(tr("Remove from map"), this);
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(m_assign);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    connect(m_assign, &QPushButton::clicked, this, &SerialPortsWindow::assign);
    connect(m_remove, &QPushButton::clicked, this, &SerialPortsWindow::removeMapping);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_present, &QTableWidget::itemSelectionChanged, this, &SerialPortsWindow::updateButtons);
    connect(m_coms, &QTableWidget::itemSelectionChanged, this, &SerialPortsWindow::updateButtons);
    // Adapters come and go without any event a program can wait for everywhere: look again.
    m_rescan.setInterval(kRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &SerialPortsWindow::rescan);

    // The cells must exist before one is scrolled to: COM5 is row 4, and item(4, 0) is there only
    // once fillComs() has run.
    rescan();
    if (comPortNo >= 1 && comPortNo <= kMaxComPort) {
        m_coms->selectRow(comPortNo - 1);
        m_coms->scrollToItem(m_coms->item(comPortNo - 1, 0), QAbstractItemView::PositionAtCenter);
    }
    updateButtons();
    resize(880, 600);
}

void SerialPortsWindow::showEvent(QShowEvent *event)
{
    rescan();
    m_rescan.start();
    QDialog::showEvent(event);
}

void SerialPortsWindow::hideEvent(QHideEvent *event)
{
    m_rescan.stop();
    QDialog::hideEvent(event);
}

// The members are replaced before the tables are filled, since fillPresent() and fillComs() read
// them. The buttons come last because they depend on both the selection and the map.
void SerialPortsWindow::rescan()
{
    m_ports = presentSerialPorts();
    m_map = SerialPortMap::load();
    m_serialDir = qEnvironmentVariable("KORVI_SERIAL_DIR");
    fillPresent();
    fillComs();
    updateButtons();
}

void SerialPortsWindow::fillPresent()
{
    // Rows are updated in place, so the selection stays on the port the user picked.
    const QString picked = selectedPort() ? selectedPort()->systemPath : QString();
    QStringList shown;
    for (int r = 0; r < m_present->rowCount(); ++r)
        shown << (m_present->item(r, SystemPath) ? m_present->item(r, SystemPath)->text() : QString());
    QStringList now;
    for (const PresentPort &p : std::as_const(m_ports))
        now << p.systemPath;
    // While the system paths are the same, in the same order, the rows and the selection are left
    // alone and only cells with new text are written.
    const bool sameRows = shown == now;
    if (!sameRows) {
        m_present->clearSelection();
        m_present->setRowCount(int(m_ports.size()));
    }
    for (int r = 0; r < m_ports.size(); ++r) {
        const PresentPort &p = m_ports[r];
        const int com = m_map.comPortOf(p.mapPath());
        setRow(m_present, r,
               {p.systemPath, p.stablePath, p.description, p.manufacturer, p.serialNumber, usbId(p),
                com > 0 ? QStringLiteral("COM%1").arg(com) : QString()});
    }
    if (!sameRows && !picked.isEmpty()) {
        const int r = int(now.indexOf(picked));
        if (r >= 0)
            m_present->selectRow(r);
    }
}

void SerialPortsWindow::fillComs()
{
    for (int n = 1; n <= kMaxComPort; ++n) {
        const ComResolution r = resolveComPort(n, m_map, m_serialDir);
        // Follows links to the real device and is empty when nothing is there, which is what
        // counts as missing.
        const QString device = QFileInfo(r.path).canonicalFilePath();
        QString nowText;
        // A mapped COM shows only the device, since its path stands in the column beside it. The
        // others show the path and the rule: COM3 resolved by default gives "/dev/ttyS2
        // (default)", or "/dev/ttyS2 (default, missing)" when there is no such device.
        if (r.source == ComResolution::Source::UserMap)
            nowText = device.isEmpty() ? tr("missing") : device;
        else
            nowText = QStringLiteral("%1 (%2%3)")
                          .arg(r.path, comSourceName(r.source),
                               device.isEmpty() ? tr(", missing") : QString());
        setRow(m_coms, n - 1, {QStringLiteral("COM%1").arg(n), m_map.path(n), nowText});
    }
}

int SerialPortsWindow::selectedCom() const
{
    const QList<QTableWidgetItem *> items = m_coms->selectedItems();
    return items.isEmpty() ? 0 : items.constFirst()->row() + 1;
}

// Null without a selection, and also when the row lies past the end of m_ports, which may be
// shorter than the table while rescan() is at work. The pointer leads into m_ports, so it holds
// only until the next rescan().
const PresentPort *SerialPortsWindow::selectedPort() const
{
    const QList<QTableWidgetItem *> items = m_present->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = items.constFirst()->row();
    return row >= 0 && row < m_ports.size() ? &m_ports[row] : nullptr;
}

void SerialPortsWindow::updateButtons()
{
    const int com = selectedCom();
    const PresentPort *port = selectedPort();
    // Assigning needs a row in both tables. Removing needs an entry in the user's map: a COM
    // number that resolves through the folder or the default has nothing to remove.
    m_assign->setEnabled(com > 0 && port);
    m_assign->setText(com > 0 ? tr("Assign port to COM%1").arg(com)
                              : tr("Assign port to COM"));
    m_remove->setEnabled(com > 0 && !m_map.path(com).isEmpty());
}

void SerialPortsWindow::assign()
{
    const int com = selectedCom();
    const PresentPort *port = selectedPort();
    if (com == 0 || !port)
        return;
    const QString path = port->mapPath();
    const QString system = port->systemPath;
    // One device has one COM number: two would fight over the port in every run.
    QString error;
    // The former COM number gives up the path before the new one gets it. If that removal fails,
    // the edit ends with nothing assigned. When the path is already on this COM number, the entry
    // is just written again.
    const int before = m_map.comPortOf(path);
    if (before != 0 && before != com && !m_map.store(before, QString(), &error)) {
        m_status->setText(error);
        return;
    }
    if (!m_map.store(com, path, &error)) {
        m_status->setText(error);
        rescan();
        return;
    }
    // Moving an adapter from COM2 to COM5 gives "COM5 is now /dev/serial/by-id/usb-… (/dev/ttyUSB0
    // now); COM2 no longer is." The brackets are left out when the map holds the system path
    // itself.
    QString text = tr("COM%1 is now %2").arg(com).arg(path);
    if (path != system)
        text += tr(" (%1 now)").arg(system);
    if (before != 0 && before != com)
        text += tr("; COM%1 no longer is").arg(before);
    m_status->setText(text + u'.');
    rescan();
}

void SerialPortsWindow::removeMapping()
{
    const int com = selectedCom();
    if (com == 0)
        return;
    QString error;
    // An empty path takes the entry out. The COM number then resolves through the folder or the
    // default again, which the rescan below shows.
    if (!m_map.store(com, QString(), &error))
        m_status->setText(error);
    else
        m_status->setText(tr("COM%1 is no longer in the map.").arg(com));
    rescan();
}

SerialPortsControl::SerialPortsControl(MapWindow &window)
    : QObject(&window), m_window(window),
      m_notices(new SerialLinkNotices(
          {},
          [this](const QString &text) {
              auto *box =
                  new QMessageBox(QMessageBox::Warning, QStringLiteral("korvi-signal-test"),
                                  tr("Serial port %1").arg(text), QMessageBox::Ok, &m_window);
              box->setObjectName(QStringLiteral("serialNotPermittedBox"));
              // Closing deletes the box and m_box turns null with it, so notPermittedBox() does
              // not give a box that is gone.
              box->setAttribute(Qt::WA_DeleteOnClose);
              // Not modal: the run goes on behind it.
              box->setWindowModality(Qt::NonModal);
              box->show();
              m_box = box;
          },
          this))
{
    m_notices->followSession(window.session());
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        // The map is read when a run opens its links; changing it belongs between runs.
        if (m_window.showsRun())
            return;
        QAction *action = menu->addAction(QObject::tr("Serial ports…")); // kSerialPortsMenuText, translated
        action->setObjectName(QStringLiteral("actionSerialPorts"));
        connect(action, &QAction::triggered, this, &SerialPortsControl::showWindow);
    });
}

void SerialPortsControl::showWindow()
{
    // The window deletes itself on closing and m_ports then turns null, so a new one is made, with
    // no COM number chosen. One still open keeps its selection and only comes to the front.
    if (!m_ports)
        m_ports = new SerialPortsWindow(&m_window);
    m_ports->show();
    m_ports->raise();
    m_ports->activateWindow();
}

} // namespace korvi
