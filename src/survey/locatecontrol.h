#pragma once

// Where is the tag, on the map: a dot per followed tag (TAG 1, then TAG 2: its upper and lower
// status box) where the locator puts it, in a circle of its uncertainty, switched on and off
// from the map menu ("Show tag positions"). It listens to the run through the session, so a
// replay shows the positions of the readings it plays back. The locator is made from the layout
// and its survey when a run starts with the positions on, or when they are switched on.

#include "survey/locator.h"
#include "survey/taglocating.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace korvi {

class MapWindow;
class RunEventSource;
class SurveyController;


class LocateControl : public QObject
{
    Q_OBJECT
public:
    LocateControl(MapWindow &window, SurveyController *survey);
    ~LocateControl() override;

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // The live estimates while on (nullptr otherwise), for the share and the tests.
    TagLocating *locating() const { return m_locating; }
    // The widget that shows `box`'s tag on the map (1 or 2), nullptr when none is shown.
    QWidget *marker(int box) const;

signals:
    void onChanged(bool on);
    // The tag of `box` (1 or 2) was located anew, or is no longer heard.
    void positionShown(int box, const korvi::TagPosition &position);
    // locating() is another one (a run started with the positions on, or they were switched on)
    // or none (switched off).
    void locatingChanged();

private:
    std::shared_ptr<const Locator> makeLocator() const;
    // Locates the runs of the session from now on; `running`: one is going on already.
    void follow(bool running);
    void show(const QByteArray &tag, const TagPosition &position);
    void clearMarkers();

    MapWindow &m_window;
    QPointer<SurveyController> m_survey;
    bool m_on = false;
    QPointer<TagLocating> m_locating;
    QHash<int, QPointer<QWidget>> m_markers; // by box
};

} // namespace korvi
