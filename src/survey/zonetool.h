#pragma once

#include "core/language.h"
#include "survey/zones.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QCheckBox;
class QDialog;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QShortcut;
class QSpinBox;
class QWidget;

namespace korvi {

class MapWindow;
class ZoneOverlay;

// The zones of the layout on the map, from the map's right-click menu outside a run: "Zones…"
// opens a small window to draw a zone (click its corners on the plan, then its first corner
// again or Enter; Esc gives up), rename it, give it a requirement, move it (click a point, then
// where it goes) or delete it, and to set the default requirement. Every change is written into
// the layout file's [ZONES] at once, every other byte of the file as it was. The zones are
// outlined with their names on the map at any zoom. "Hand-over certificate…" writes the
// certificate of the layout's zones and survey.
class ZoneTool : public QObject
{
    Q_OBJECT
public:
    explicit ZoneTool(MapWindow &window); // owned by the window
    ~ZoneTool() override;

    const ZoneSet &zones() const { return m_zones; }
    bool isPicking() const { return m_mode != Mode::None; }
    QDialog *dialog() const { return m_dialog; }

    void openZones();
    void writeCertificate();
    QDialog *certificateDetails() const { return m_details; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode { None, Drawing, MovingFrom, MovingTo };

    void addMenuEntries(QMenu *menu);
    void writeCertificateFor(const QString &surveyor, const QString &customer, UiLanguage language);
    void reload();
    bool store(ZoneSet changed);
    void refreshList(int select);
    void showSelected();
    void apply();
    void beginDrawing();
    void beginMoving();
    void removeSelected();
    void finishDrawing();
    void cancelPicking();
    void planClicked(QPoint planPos);
    void showPrompt(const QString &text);
    int selectedZone() const; // index into m_zones.zones; -1 for the default requirement or none

    MapWindow &m_window;
    ZoneSet m_zones;
    // Paints this tool's zones: it goes with the tool, or with the canvas when that goes first.
    QPointer<ZoneOverlay> m_overlay;
    Mode m_mode = Mode::None;
    QList<QPoint> m_corners; // of the zone being drawn
    QPoint m_moveFrom;
    QShortcut *m_cancel = nullptr;
    QShortcut *m_close = nullptr;

    QPointer<QDialog> m_dialog;
    QPointer<QDialog> m_details;
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_own = nullptr;
    QSpinBox *m_band = nullptr;
    QDoubleSpinBox *m_share = nullptr;
    QSpinBox *m_readers = nullptr;
    QDoubleSpinBox *m_p90 = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace korvi
