#pragma once

#include "app/commandline.h"
#include "mqtt/sitesetup.h"

#include <memory>

class QWidget;

namespace korvi {

class RunListeners;
class MapWindow;
class RunSession;
class UnattendedRun;
class SitePublisher;
class SiteWatch;

// Where the MQTT features meet the rest of the program: the unattended run, the window's run and
// map menu, and the watch and site-list windows. Everything else in src/mqtt knows neither.

// What the command line asks of a broker, checked before any window opens: the URL of --mqtt,
// --watch or --sites and the password file. Empty when all is well, else the reason.
QString checkMqttOptions(const CommandLine &options);

// Publishes the prepared unattended `run`: its layout and plan now, every run of `session` (the
// publisher listens to each source the session makes), its figures in the status line and the
// summary, its notices on stderr. nullptr with *error when the URL, password file or TLS set-up
// is wrong. When another publisher holds the prefix at its first connection the run is finished
// (the publisher then hasRefused() and has not hasPublished()).
std::unique_ptr<SitePublisher> publishUnattendedRun(UnattendedRun &run, RunSession &session,
                                                    const CommandLine &options, QString *error);

// The window's publishing: "Publish to MQTT…" on the map menu, and --mqtt at start when
// `settings.url` is set (false with *error when it cannot be set up). It follows the window's
// session and layout snapshot; the window owns it. With `listeners`, the publisher joins the
// window's other listeners there (site health's alerts go to the broker too while it is watched).
bool installPublishing(MapWindow &window, const MqttSettings &settings, QString *error,
                       RunListeners *listeners = nullptr);

// Makes `window` a watch of the site `watch` reads (opened or not): the site's plan, markers and
// boxes from the broker through the session's source factory, edit commands and Start off. The
// window owns what this adds.
void installWatch(MapWindow &window, std::unique_ptr<SiteWatch> watch);

// The list of the sites under `target`'s prefix (korvi when it names none), connecting; nullptr
// with *error for a set-up fault. `options` gives what a watch opened from it needs; the watch
// is `program` --watch (empty: this program).
std::unique_ptr<QWidget> openSiteList(MqttTarget target, const CommandLine &options, QString *error,
                                      const QString &program = QString());

// The watch of --watch URL, connecting; nullptr with *error for a set-up fault.
std::unique_ptr<SiteWatch> openSiteWatch(const CommandLine &options, QString *error);

// --sites URL: the list of a broker's sites; runs the event loop until it closes, returns the
// exit code.
int runSitesWindow(const CommandLine &options);

} // namespace korvi
