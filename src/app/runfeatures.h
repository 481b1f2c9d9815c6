#pragma once

#include "mqtt/sitesetup.h"
#include "mqtt/sitewatch.h"

#include <QString>
#include <memory>

namespace korvi {

class HealthControl;
class LocateControl;
class MapWindow;
class RecordingControl;
class RunListeners;
class RunViews;
class SerialPortsControl;
class ShareControl;
class PlanScaleTool;
class ZoneTool;
class SurveyController;

// What the program adds beside its main window.
struct RunFeatureOptions
{
    QString layout;       // opened once the listeners are in place; empty = none
    QString recordFolder; // record every run into this folder; empty = off until the user turns it on
    QString replayFile;   // Start plays this recording instead of running the readers; empty = live
    double replaySpeed = 1.0;
    // Publishing runs to an MQTT broker: "Publish to MQTT…" on the map menu, and with a URL here
    // from the start (--mqtt).
    MqttSettings mqtt;
    // Site health (--health) from the start, first learning from this recording (--baseline).
    bool health = false;
    QString healthBaseline;
    // A site on a broker (--watch, opened): the window shows its plan and run instead of running
    // readers of its own, and publishes nothing. The window takes it over.
    std::unique_ptr<SiteWatch> watch;
};

// The features added; each is owned by the window.
struct RunFeatures
{
    RunViews *views = nullptr;
    SurveyController *survey = nullptr; // none in a watch
    PlanScaleTool *planScale = nullptr; // none in a watch
    ZoneTool *zones = nullptr;          // the layout's zones and the hand-over certificate; none in a watch
    RecordingControl *recording = nullptr;
    SerialPortsControl *serialPorts = nullptr;
    // Why publishing to the broker of RunFeatureOptions::mqtt could not be set up; empty when it
    // was, or when none was asked for.
    QString mqttError;
    ShareControl *share = nullptr; // not sharing until asked (its dialog, --web)
    HealthControl *health = nullptr; // not watching until asked (its menu entry, --health)
    LocateControl *locate = nullptr; // tag positions on the map, off until asked (its menu entry)
    // Where the listeners above meet (site health and the publisher, the locator and the share).
    RunListeners *listeners = nullptr;
    // Why the recording of --baseline could not be learnt from; empty when it was or none was given.
    QString healthError;
};

// Wires the standard listeners of a run beside the window: the run views (tooltips, reader table,
// signal history, map picture), the coverage survey, recording, the serial ports (their map
// menu entry and the message about rights) and sharing the live map with browsers ("Share on the
// network…", survey points from a phone through the survey), all on the window's session and
// layout snapshot; then opens the layout, if one is given, and installs the replay, which shows
// the tag its recording measured over the layout's; last the watch of a site or else publishing
// to MQTT. Every program that shows the window (the program itself, the picture program, the
// benchmarks) uses this.
RunFeatures addRunFeatures(MapWindow &window, RunFeatureOptions options = {});

} // namespace korvi
