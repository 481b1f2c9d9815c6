#pragma once

#include "app/appfolders.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

namespace korvi {

// The files of the live demo, kept in demo/ of the share folder.
inline const char *const kDemoFiles[] = {"demo-layout.ini", "scenario.json", "floorplan.jpg"};

// Copies the demo's files from `source` into `target` (both end with '/'), replacing earlier copies
// of those files but nothing else there, and creates `target`serial/ for the simulated COM ports.
// False with a reason when a file is missing or cannot be written.
bool prepareDemoCopy(const QString &source, const QString &target, QString *error);

// The loopback ports of the demo's readers. The shipped scenario and layout name fixed ports;
// the working copies get free ones instead: the simulator is asked to pick a free port for each
// TCP reader, and the ports it took are written into the copies of the scenario and the layout,
// where they stood in place of the shipped ones. A switched-off reader gets a port that this
// program holds without listening, so the window finds nobody there, as the shipped demo means.
class DemoPorts
{
public:
    DemoPorts() = default;
    DemoPorts(const DemoPorts &) = delete;
    DemoPorts &operator=(const DemoPorts &) = delete;
    ~DemoPorts() { release(); }

    // Notes the scenario copy's ports and asks for any free port instead. False with a reason.
    bool askForFreePorts(const QString &scenarioPath, QString *error);
    // Takes the ports of the simulator's "READY <link> ..." line into the copies of the scenario
    // and the layout. False with a reason.
    bool takePorts(const QByteArray &readyLine, const QString &scenarioPath, const QString &layoutPath,
                   QString *error);
    // Per reader of the scenario: its port now, -1 for one on a COM port.
    const QList<int> &ports() const { return m_ports; }
    // Frees the ports held for switched-off readers.
    void release();

private:
    QList<int> m_planned; // per reader: the shipped port, -1 for none
    QList<int> m_ports;
    std::vector<int> m_reserved;
};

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
    // The same with the demo's files in `source` and the working copy in `work` (both end with
    // '/'), served by the simulator at `simulator`.
    bool start(const QString &source, const QString &work, const QString &simulator, QString *error);
    void stop();

    // The working copy of the demo layout.
    const QString &layoutPath() const { return m_layout; }
    // Per reader of the demo scenario: the port it listens on, -1 for one on a COM port.
    const QList<int> &ports() const { return m_ports.ports(); }

private:
    QString m_layout;
    DemoPorts m_ports;
    std::unique_ptr<QProcess> m_simulator;
};

// Closes every window when SIGINT or SIGTERM arrives, so the program ends through the window's
// own closing steps (the run stops, the demo's simulator stops) instead of dying at once.
void closeWindowsOnTerminationSignals();

} // namespace korvi
