#pragma once

#include "health/sitehealth.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QDialog;
class QFrame;
class QLabel;
class QMessageBox;
class QTreeWidget;

namespace korvi {

class HealthWatch;
class MapWindow;

// Site health in the window, from the map's right-click menu: "Watch site health" (on from the
// next Start; --health turns it on at start), "Site health…" (the alerts of the run, open and
// ended, with their figures) and "Reference tags…" (outside a run: the tags fixed in place whose
// level is watched, kept in the layout file in a section of their own). While a reader has an
// open alert its status panel carries an outline: red for a lost link or a silent reader, orange
// for a reader that hears less than it did.
class HealthControl : public QObject
{
    Q_OBJECT
public:
    explicit HealthControl(MapWindow &window); // owned by the window
    ~HealthControl() override;

    // Turns watching on (or off from the next Start). A replay is judged on its recording's own
    // clock and never changes the layout's baseline.
    void setOn(bool on);
    bool isOn() const { return m_watch != nullptr; }
    void setReplay(bool replay);
    // --baseline: learns from a recording before the first run; false with *error.
    bool learnFromRecording(const QString &path, QString *error);
    HealthWatch *watch() const { return m_watch.get(); }

    void showAlerts();
    void editReferenceTags();

signals:
    // Watching was turned on or off: watch() is another object now.
    void watchChanged();

public:
    static inline const QString kWatchText = QStringLiteral("Watch site health");
    static inline const QString kAlertsText = QStringLiteral("Site health…");
    static inline const QString kReferenceText = QStringLiteral("Reference tags…");

private:
    void changed(const HealthAlert &alert);
    void updateOutline(int slot);
    void clearOutlines();
    void fillAlerts();
    void tell(const QString &line);

    MapWindow &m_window;
    std::unique_ptr<HealthWatch> m_watch;
    bool m_replay = false;
    QHash<int, QPointer<QFrame>> m_outlines;
    QPointer<QDialog> m_alertsWindow;
    QPointer<QTreeWidget> m_alertList;
    QPointer<QLabel> m_alertsNote;
    QPointer<QMessageBox> m_message;
};

} // namespace korvi
