#pragma once

#include "app/appfolders.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace korvi {

// The files of the live demo, kept in demo/ of the share folder.
inline const char *const kDemoFiles[] = {"demo-layout.ini", "scenario.json", "floorplan.jpg"};

// Copies the demo's files from `source` into `target` (both end with '/'), replacing earlier copies
// of those files but nothing else there, and creates `target`serial/ for the simulated COM ports.
// False with a reason when a file is missing or cannot be written.
bool prepareDemoCopy(const QString &source, const QString &target, QString *error);

// The live demo: a working copy of the demo in demo/ of the data folder (Save and the tag lists
// write into the layout) and the reader simulator serving it. The simulator stops when this
// object goes, and also when this program dies without cleaning up.
class DemoRun
{
public:
    DemoRun() = default;
    DemoRun(const DemoRun &) = delete;
    DemoRun &operator=(const DemoRun &) = delete;
    ~DemoRun();

    // Copies the demo, starts the simulator beside this program and waits until its readers are
    // open, then points KORVI_SERIAL_DIR at its COM ports. False with a reason otherwise.
    bool start(const AppFolders &folders, QString *error);
    void stop();

    // The working copy of the demo layout.
    const QString &layoutPath() const { return m_layout; }

private:
    QString m_layout;
    std::unique_ptr<QProcess> m_simulator;
};

// Closes every window when SIGINT or SIGTERM arrives, so the program ends through the window's
// own closing steps (the run stops, the demo's simulator stops) instead of dying at once.
void closeWindowsOnTerminationSignals();

} // namespace korvi
