#pragma once

#include "serial/serialports.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

class QLabel;

class QPushButton;
class QTableWidget;

namespace korvi {

class MapWindow;
class SerialLinkNotices;

// "Serial ports": the COM numbers 1..32 with the device each is mapped to, and every serial port
// present now with its system path, stable path, description, maker, serial number and USB ids.
// The user picks a present port and a COM number and assigns one to the other; the map is kept
// in the user's settings at once. The lists follow adapters that come and go.
class SerialPortsWindow : public QDialog
{
    Q_OBJECT
public:
    // `comPortNo` (1..32) is the COM number chosen when the window opens; 0 for none.
    explicit SerialPortsWindow(QWidget *parent = nullptr, int comPortNo = 0);

    // How often the present ports are looked for again.
    static constexpr int kRescanMs = 1000;

    QTableWidget *presentTable() const { return m_present; }
    QTableWidget *comTable() const { return m_coms; }
    QPushButton *assignButton() const { return m_assign; }
    QPushButton *removeButton() const { return m_remove; }
    QLabel *statusLabel() const { return m_status; }

    // Reads the present ports and the map again (the timer does this while the window is shown).
    void rescan();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum PresentColumn {
        SystemPath,
        StablePath,
        Description,
        Maker,
        SerialNumber,
        UsbId,
        MappedCom,
        PresentColumns
    };
    enum ComColumn { ComName, MappedPath, NowColumn, ComColumns };

    void fillPresent();
    void fillComs();
    void updateButtons();
    void assign();
    void removeMapping();
    int selectedCom() const;
    const PresentPort *selectedPort() const;

    QTableWidget *m_present;
    QTableWidget *m_coms;
    QPushButton *m_assign;
    QPushButton *m_remove;
    QLabel *m_status;
    QTimer m_rescan;
    QList<PresentPort> m_ports;
    SerialPortMap m_map;
    QString m_serialDir;
};

// Text of the map menu's entry and of the parameter dialog's button tooltip.
inline constexpr char16_t kSerialPortsMenuText[] = u"Serial ports…";

// The window's side of serial ports: "Serial ports…" on the map menu outside a run (one window,
// brought to the front when open), and one message, once, when a run meets a serial device the
// user may not open.
class SerialPortsControl : public QObject
{
    Q_OBJECT
public:
    explicit SerialPortsControl(MapWindow &window); // owned by the window

    void showWindow();
    SerialPortsWindow *portsWindow() const { return m_ports; }
    // The message about rights, while it is shown.
    QMessageBox *notPermittedBox() const { return m_box; }

private:
    MapWindow &m_window;
    QPointer<SerialPortsWindow> m_ports;
    QPointer<QMessageBox> m_box;
    SerialLinkNotices *m_notices;
};

} // namespace korvi
