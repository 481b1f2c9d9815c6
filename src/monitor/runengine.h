#pragma once

#include "core/clock.h"
#include "core/devicerecord.h"
#include "monitor/runevents.h"
#include "monitor/runlinks.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QTimer;

namespace korvi {

class RunLinks;

// One monitoring run without any window: opens the links of the devices, sends the start
// commands, polls the links, cuts and decodes the reports, keeps what each device's two status
// boxes show (white, grey, a reading in its band) with the time of the reading, applies the stale
// rule, and reports all of it as events. The window is one listener of these events; recording,
// views and headless logging are others.
//
// Pacing: each poll step serves one device, in turn from the one served last. The steps run in
// rounds over every device; after a round that found input the next one follows 16 ms after its
// start (one screen frame), after a round that found none after 50 ms. Data on a
// link during the quiet pause, or on a link that was quiet at its last step during the short one,
// ends the pause: the round follows 4 ms later, with the rest of the burst of reports that data
// began (readers started together report together).
// A link is read whole unless more waits than one step takes (the keep limits); only then are
// the oldest bytes dropped.
//
// Runs on the thread that created it, under QCoreApplication or QApplication alike.
class RunEngine : public RunEventSource
{
    Q_OBJECT
public:
    // What a status box shows, as the engine keeps it.
    struct BoxStatus
    {
        BoxState state = BoxState::White;
        int value = 0;           // for Band
        int band = 0;            // 1..8 for Band
        quint32 readingTime = 0; // clock tick of the reading shown (or of the run's start)
    };

    // `devices` are the layout's devices, each in the slot its UnitNo names (1..100; others and
    // repeats are left out). `tag1` and `tag2` are the trimmed tag texts. `clock` must outlive
    // the engine; nullptr uses the system clock.
    RunEngine(const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2,
              const Clock *clock = nullptr, QObject *parent = nullptr);
    ~RunEngine() override; // closes every link still open, without events

    void start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    bool groupsReadings() const override { return true; }

    // --- The run's operations; public so that tests can drive a started run step by step ---
    // Opens the link of every device (serial links get their start command at once, TCP links
    // when they connect) and starts the polling.
    void OpenLinks();
    // Closes every link; the serial ports get their earlier settings back.
    void CloseLinks();
    // Sends `command` in the framing of the slot's reader model over the link kind given.
    void SendCommand(int linkKind, int slot, QByteArrayView command);
    // One poll step: reads the next device's link, decodes its complete frames, checks its boxes
    // for stale readings. True when at least one frame was decoded.
    bool PollDevice();
    // Handles one complete report frame of `slot`. Always true (the step's decoded flag).
    bool DecodeReport(int slot, qint32 deviceType, QByteArrayView frame);
    // Handlers of every device socket.
    void ClientSocket1Connect(QObject *Sender);
    void ClientSocket1Disconnect(QObject *Sender);
    void ClientSocket1Error(QObject *Sender, int ErrorCode);
    // One round of poll steps over every device, then the next round is timed.
    void PollRound();
    // Opens again every serial port that went away during the run and whose device is back
    // (an adapter replugged under the same stable name), and sends it the start command.
    void ReopenPorts();

    // --- State, for listeners that join late and for tests ---
    const QString &tag1() const { return m_tag1; }
    const QString &tag2() const { return m_tag2; }
    QList<RunDevice> devices() const;
    // What box 1 (TAG 1) or 2 (TAG 2) of `slot` shows; a white box for an unknown slot.
    BoxStatus boxStatus(int slot, int box) const;
    // Slot served by the last poll step; 0 before the first.
    int pollPos() const { return m_pollPos; }
    // The links while the run lasts, else nullptr.
    RunLinks *links() const { return m_links.get(); }
    // The timer that runs the next round; stopping it lets a test run the steps itself.
    QTimer *pollTimer() const;
    // Pause before the next round as last chosen: 16 after a round with input, else 50 (ms), or 4
    // when input came in just as a round without any ended; 0 before the first round.
    int nextPauseMs() const { return m_nextPauseMs; }

    // Link text of a device: "COM3", "127.0.0.1:5001", or empty for a device without a link.
    static QString linkText(const DeviceRecord &device);

private:
    struct Slot
    {
        bool present = false;
        DeviceRecord device;
        std::array<BoxStatus, 2> boxes;
        bool hasLinkState = false;
        LinkState linkState = LinkState::Connecting;
        SerialAttempt serial; // where the serial link's COM number led this run
        // A serial port that went away during the run is looked for until its device is back.
        bool awaitingReopen = false;
        QDeadlineTimer reopenDue;   // not tried again before this
        int reopenWaitMs = 0;       // between tries; grows while a reopened port keeps failing
        QElapsedTimer sinceReopen;  // valid once the port was reopened
        bool inputAtLastStep = false; // its last poll step read input
        // The tag of the device's last report and the boxes it is shown in: a reader mostly
        // reports the same few tags, and each reading then shares this text instead of making
        // its own.
        QByteArray lastTag;
        bool lastTagInBox1 = false;
        bool lastTagInBox2 = false;
        // What each box was last said to show (boxChanged), and whether readings of the step
        // under way changed it since.
        std::array<BoxStatus, 2> told;
        std::array<bool, 2> bandDue{};
    };

    EventTime now() const;
    void setLinkState(int slot, LinkState state, bool reopened = false);
    void portFailed(int slot);
    void setBox(int slot, int box, BoxState state, int value, int band, bool stale, const EventTime &time);
    void tellBox(int slot, int box, bool stale, const EventTime &time);
    void armPollTimer(int ms);
    void wakeForInput(int slot);
    void decodeReportAt(int slot, qint32 deviceType, QByteArrayView frame, const EventTime &time);
    void tellReadings(); // the readings of the read as one group

    std::array<Slot, kSlotTableSize> m_slots;
    QList<int> m_order; // slots with a device, ascending
    QString m_tag1;
    QString m_tag2;
    const Clock *m_clock;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<RunLinks> m_links;
    bool m_running = false;
    int m_pollPos = 0;
    bool m_stepHadInput = false;
    QByteArray m_receiveBuffer; // input of the current step, kept to reuse its memory
    bool m_bandsOfStep = false; // readings of one read: their box changes are told once, at its end
    std::vector<Reading> m_stepReadings; // the readings of the current read, told together at its end
    bool m_idlePause = false; // the timer waits out a pause after a round without input
    int m_nextPauseMs = 0;
};

} // namespace korvi
