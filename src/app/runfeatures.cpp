#include "app/runfeatures.h"

#include "app/languagemenu.h"
#include "app/mapwindow.h"
#include "app/runlisteners.h"
#include "core/devicerecord.h"
#include "layout/layoutsnapshot.h"
#include "health/healthcontrol.h"
#include "mqtt/mqttwiring.h"
#include "record/recordingcontrol.h"
#include "serial/serialportswindow.h"
#include "survey/locatecontrol.h"
#include "survey/planscaletool.h"
#include "survey/surveycontroller.h"
#include "survey/zonetool.h"
#include "views/runviews.h"
#include "web/sharewindow.h"

#include <QFileInfo>

namespace korvi {

RunFeatures addRunFeatures(MapWindow &window, RunFeatureOptions options)
{
    RunFeatures features;
    features.views = new RunViews(window);
    // The coverage survey works beside the window, from its map menu. A watch has none: a survey,
    // a plan scale and zones live in and beside the layout file, and a watch's layout is the
    // site's, kept nowhere the user could find it.
    if (!options.watch) {
        features.survey = new SurveyController(window);
        // After the survey: while the plan's scale is measured, its clicks take no survey point.
        features.planScale = new PlanScaleTool(window);
        features.zones = new ZoneTool(window);
    }
    features.serialPorts = new SerialPortsControl(window);
    features.recording = new RecordingControl(window);
    // Sharing the live map; survey links take points through the survey.
    features.share = new ShareControl(window, features.survey);
    // Site health listens from the start when asked; a replay is judged on its own clock.
    features.health = new HealthControl(window);
    features.health->setReplay(!options.replayFile.isEmpty());
    // Where each tag is, from the layout and its survey.
    features.locate = new LocateControl(window, features.survey);
    // The listeners beside the window joined as the unattended mode joins them: site health's
    // alerts on the broker while publishing, TAG 1's and TAG 2's positions on the shared pages.
    auto *listeners = new RunListeners(&window);
    features.listeners = listeners;
    const auto layoutReaders = [&window] {
        QList<QPair<int, QString>> readers;
        for (const DeviceRecord &d : window.layoutSnapshot().devices)
            readers.append({d.UnitNo, d.DeviceName});
        return readers;
    };
    listeners->setHealthReaders(layoutReaders());
    QObject::connect(&window, &MapWindow::layoutSnapshotChanged, listeners,
                     [listeners, layoutReaders] { listeners->setHealthReaders(layoutReaders()); });
    QObject::connect(features.health, &HealthControl::watchChanged, listeners,
                     [listeners, health = features.health] { listeners->setHealth(health->watch()); });
    // Tag positions, while the map shows them, go to the broker too when publishing, as an
    // unattended run with --locate-tags has them.
    QObject::connect(features.locate, &LocateControl::locatingChanged, listeners,
                     [listeners, locate = features.locate, &window] {
                         listeners->setLocating(locate->locating(), true, window.layoutSnapshot().pixelsPerMetre);
                     });
    listeners->setSharePositions([share = features.share](int box, const TagPosition &p) { share->setTagPosition(box, p); });
    new LanguageMenu(window); // the interface's language, from the next start
    if (!options.recordFolder.isEmpty())
        features.recording->setFolder(QFileInfo(options.recordFolder).absoluteFilePath());
    if (!options.layout.isEmpty())
        window.OpenLayoutAtStart(QFileInfo(options.layout).absoluteFilePath());
    if (options.health) {
        features.health->setOn(true);
        if (!options.healthBaseline.isEmpty())
            features.health->learnFromRecording(QFileInfo(options.healthBaseline).absoluteFilePath(),
                                                &features.healthError);
    }
    if (!options.replayFile.isEmpty())
        installReplay(window, QFileInfo(options.replayFile).absoluteFilePath(), options.replaySpeed);
    // A watched site is one more run source of the window, with the same views beside it.
    if (options.watch)
        installWatch(window, std::move(options.watch));
    else
        installPublishing(window, options.mqtt, &features.mqttError, listeners);
    return features;
}

} // namespace korvi
