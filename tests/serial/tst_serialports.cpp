// Serial readers on Linux through the user's port map: assigning an adapter to a COM number in the
// "Serial ports" window, runs on the mapped port, a replugged adapter, a vanished one, the map in
// the settings file, --list-ports, and a device the user may not open. Adapters are pseudo-
// terminals of korvi-reader-sim with stable names made by the test in a by-id style folder.
#include "support/readersim.h"
#include "support/sharedfolder.h"
#include "support/userinput.h"
#include "views/viewsfixture.h"

#include "editor/frmparameter.h"
#include "record/recordformat.h"
#include "record/recordingcontrol.h"
#include "record/replaysource.h"
#include "record/runrecorder.h"
#include "session/runsession.h"
#include "session/runsummary.h"
#include "serial/seriallinknotices.h"
#include "serial/serialports.h"
#include "serial/serialportswindow.h"
#include "views/statustip.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace viewstest;

namespace {

const QString kAdapter = QStringLiteral("usb-Korvi_Test_Adapter_A1B2-if00-port0");

// A reader simulator whose one QL reader sits on a pseudo-terminal and reports TAG 1 at `value`.
struct SerialReader : ReaderSim
{
    QTemporaryDir dir;
    bool start(int value)
    {
        return ReaderSim::start({"--serial-dir", dir.path(), "--reader",
                                 QStringLiteral("model=QL,com=1,tag=%1:%2:20").arg(kTag1).arg(value)});
    }
    // The pseudo-terminal itself, as the system names it.
    QString device() const { return QFileInfo(link(1)).canonicalFilePath(); }
};

struct Output
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The program (the build's, unless `program` names another copy) run to its end without any
// display.
Output runProgram(const QStringList &arguments, const std::function<void()> &childSetup = {},
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                  const QString &program = QStringLiteral(KORVI_APP_PATH))
{
    QProcess p;
    QProcessEnvironment e = env;
    e.remove(QStringLiteral("DISPLAY"));
    e.remove(QStringLiteral("WAYLAND_DISPLAY"));
    e.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(e);
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(program, arguments);
    Output o;
    if (!p.waitForFinished(30000))
        return o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// Row of `table` whose `column` reads `text`, or -1.
int rowWith(const QTableWidget *table, int column, const QString &text)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, column) && table->item(r, column)->text() == text)
            return r;
    }
    return -1;
}

// A click on a table's row, where the user sees it.
void clickRow(QTableWidget *table, int row)
{
    table->scrollToItem(table->item(row, 0));
    userinput::click(table->viewport(), table->visualItemRect(table->item(row, 0)).center());
}

// Double-clicks `marker` and runs `whileOpen` inside the modal dialog that opens; false when
// none opened.
bool doubleClickWithDialog(QWidget *marker, const std::function<void(QWidget *)> &whileOpen)
{
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            QPointer<QWidget> guard(modal);
            if (userinput::activate(modal))
                whileOpen(modal);
            if (guard && guard->isVisible())
                guard->close();
        }
    });
    timer.start(0);
    userinput::doubleClick(marker, QPoint(16, 16));
    return opened;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSerialPorts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The map lives in the test's own settings folder (read once per process by Qt, so set
        // before the first use), and stable names in the test's own folder of links.
        QVERIFY(m_config.isValid() && m_byId.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        qputenv("KORVI_SERIAL_BY_ID", m_byId.path().toLocal8Bit());
        qunsetenv("KORVI_SERIAL_DIR");
    }

    void cleanup()
    {
        QFile::remove(korvi::SerialPortMap::settingsFile());
        QFile::remove(adapterLink());
        QDir(m_config.path()).removeRecursively();
        QDir().mkpath(m_config.path());
    }

    // COM n: the user's map first, then the folder of links, then /dev/ttyS<n-1>.
    void lookupOrder()
    {
        korvi::SerialPortMap map;
        QVERIFY(map.store(3, QStringLiteral("/dev/serial/by-id/usb-X")));
        map = korvi::SerialPortMap::load();
        using Source = korvi::ComResolution::Source;
        const auto check = [&](int com, const QString &dir, Source source, const QString &path) {
            const korvi::ComResolution r = korvi::resolveComPort(com, map, dir);
            QCOMPARE(int(r.source), int(source));
            QCOMPARE(r.path, path);
        };
        check(3, QStringLiteral("/links"), Source::UserMap, QStringLiteral("/dev/serial/by-id/usb-X"));
        check(4, QStringLiteral("/links"), Source::SerialDir, QStringLiteral("/links/COM4"));
        check(4, QString(), Source::Default, QStringLiteral("/dev/ttyS3"));
        check(0, QString(), Source::None, QString());
    }

    // The settings file as people and other windows leave it: edited by hand (CRLF, a key in
    // lower case, entries that make no sense, another section), changed by a second window since
    // this one read it, or impossible to write.
    void settingsFile()
    {
        const QString file = korvi::SerialPortMap::settingsFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeText(file,
                          "[Other]\r\nkeep=1\r\n[SerialPorts]\r\ncom5=/dev/ttyUSB0\r\nCOM40=/dev/ttyUSB1\r\n"
                          "COM6=ttyUSB2\r\nCOM9=/dev/serial/by-id/usb-A,B\r\n"));
        korvi::SerialPortMap first = korvi::SerialPortMap::load();
        QCOMPARE(first.entries(),
                 (QMap<int, QString>{{5, "/dev/ttyUSB0"}, {9, "/dev/serial/by-id/usb-A,B"}}));

        korvi::SerialPortMap second = korvi::SerialPortMap::load();
        QVERIFY(second.store(7, QStringLiteral("/dev/ttyACM0")));
        QVERIFY(first.store(5, QStringLiteral("/dev/serial/by-id/usb-Y")));
        const korvi::SerialPortMap now = korvi::SerialPortMap::load();
        QCOMPARE(now.entries(),
                 (QMap<int, QString>{
                     {5, "/dev/serial/by-id/usb-Y"}, {7, "/dev/ttyACM0"}, {9, "/dev/serial/by-id/usb-A,B"}}));
        QVERIFY(readBytes(file).contains("keep=1"));
        QVERIFY(!readBytes(file).contains("com5"));

        // A folder where the file should be: nothing can be written, and the user is told where.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        QString error;
        QVERIFY(!first.store(8, QStringLiteral("/dev/ttyACM1"), &error));
        QVERIFY2(error.contains(file), qPrintable(error));
        QVERIFY(QDir(file).removeRecursively());
    }

    // The whole way of a user with a USB adapter: pick it in the window by clicks, Start talks to
    // the reader on it, the map is there after a restart and in --list-ports, a replug onto
    // another device keeps the COM number, and an adapter that is gone is named as missing.
    void assignInWindowAndRun()
    {
        SerialReader reader;
        QVERIFY(reader.start(180));
        QVERIFY(QFile::link(reader.device(), adapterLink()));

        QTemporaryDir dir;
        const QString layout = writeLayout(dir, QStringLiteral("site.ini"), QSize(400, 300),
                                           {{QStringLiteral("Hall"), QStringLiteral("3"), QPoint(100, 100)}});
        auto w = std::make_unique<ViewsWindow>();
        auto *control = new korvi::SerialPortsControl(*w->window);
        QVERIFY(w->open(layout));

        QVERIFY(ViewsWindow::choose(w->rightClick(QPoint(300, 250)),
                                    QString::fromUtf16(korvi::kSerialPortsMenuText)));
        korvi::SerialPortsWindow *ports = control->portsWindow();
        QVERIFY(ports && ports->isVisible());
        QVERIFY(userinput::activate(ports));
        QTableWidget *present = ports->presentTable();
        const int adapterRow = rowWith(present, 1, adapterLink());
        QVERIFY2(adapterRow >= 0, "the adapter is listed by its stable name");
        QCOMPARE(present->item(adapterRow, 0)->text(), reader.device());
        QVERIFY(!ports->assignButton()->isEnabled());
        clickRow(present, adapterRow);
        clickRow(ports->comTable(), 2);
        QVERIFY(ports->assignButton()->isEnabled());
        userinput::click(ports->assignButton());
        QVERIFY2(ports->statusLabel()->text().startsWith("COM3 is now " + adapterLink()),
                 qPrintable(ports->statusLabel()->text()));
        QCOMPARE(ports->comTable()->item(2, 1)->text(), adapterLink());
        QCOMPARE(ports->comTable()->item(2, 2)->text(), reader.device());
        QCOMPARE(present->item(adapterRow, 6)->text(), QStringLiteral("COM3"));
        // A second adapter plugged in and pulled out while the window is open.
        SerialReader second;
        QVERIFY(second.start(90));
        const QString secondLink = m_byId.filePath(QStringLiteral("usb-Korvi_Second_C3D4-if00-port0"));
        QVERIFY(QFile::link(second.device(), secondLink));
        QTRY_VERIFY(rowWith(present, 1, secondLink) >= 0);
        QVERIFY(QFile::remove(secondLink));
        QTRY_VERIFY(rowWith(present, 1, secondLink) < 0);
        QCOMPARE(present->item(rowWith(present, 1, adapterLink()), 6)->text(), QStringLiteral("COM3"));
        userinput::click(ports->findChild<QPushButton *>(QStringLiteral("btnClose")));
        QTRY_VERIFY(!control->portsWindow());

        // Another program, with no display, reads the same map.
        const Output listed = runProgram({"--list-ports"});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.contains(
                     QStringLiteral("COM3 -> %1  (present as %2)").arg(adapterLink(), reader.device())),
                 qPrintable(listed.out));
        QVERIFY2(listed.out.contains(
                     QStringLiteral("  %1\n    stable path:   %2\n").arg(reader.device(), adapterLink())),
                 qPrintable(listed.out));
        QVERIFY(listed.out.contains(QStringLiteral("    mapped to:     COM3\n")));
        const Output extra = runProgram({"--list-ports", layout});
        QCOMPARE(extra.exitCode, 2);
        QVERIFY2(extra.err.contains("--list-ports takes nothing else"), qPrintable(extra.err));

        // A restart: a new window, which runs on the mapped port.
        w.reset();
        w = std::make_unique<ViewsWindow>();
        control = new korvi::SerialPortsControl(*w->window);
        QVERIFY(w->open(layout));
        const korvi::RunSummary &summary = w->views->summary();
        w->clickStart();
        QTRY_COMPARE(summary.figures(1).tags[0].last, 180);
        QCOMPARE(korvi::linkWithDevice(summary.figures(1)), "COM3 → " + adapterLink());
        QVERIFY(
            korvi::statusToolTip(summary.figures(1), 0).contains("COM3 → " + adapterLink() + " · connected"));
        // The map is not changed under a run.
        QMenu *menu = w->rightClick(QPoint(300, 250));
        QVERIFY(menu &&
                !ViewsWindow::entries(menu).contains(QString::fromUtf16(korvi::kSerialPortsMenuText)));
        menu->close();
        w->clickStart();

        // Replugged: the stable name now leads to another device, with another reader on it.
        SerialReader replugged;
        QVERIFY(replugged.start(120));
        QVERIFY(reader.stop());
        QVERIFY(replugged.device() != reader.device());
        QVERIFY(QFile::remove(adapterLink()));
        QVERIFY(QFile::link(replugged.device(), adapterLink()));
        w->clickStart();
        QTRY_COMPARE(summary.figures(1).tags[0].last, 120);
        w->clickStart();

        // Unplugged: the run names the path it tried.
        QVERIFY(QFile::remove(adapterLink()));
        w->clickStart();
        QTRY_VERIFY(summary.figures(1).linkKnown);
        QCOMPARE(summary.figures(1).linkState, korvi::LinkState::PortMissing);
        QCOMPARE(korvi::linkStateText(summary.figures(1)), "port missing: " + adapterLink());
        QVERIFY(korvi::statusToolTip(summary.figures(1), 0).contains("port missing: " + adapterLink()));
        w->clickStart();
    }

    // An adapter pulled during a run and plugged back in under its stable name (as another
    // device, as a replug gives it): the link reads "closed by the reader", then the run opens
    // the port again by itself and sends the start command, and the reader's readings come
    // again. The tooltip, the recording and a replay of it say the port was reopened.
    void replugDuringRun()
    {
        SerialReader reader;
        QVERIFY(reader.start(180));
        QVERIFY(QFile::link(reader.device(), adapterLink()));
        korvi::SerialPortMap map;
        QVERIFY(map.store(3, adapterLink()));
        QTemporaryDir dir;
        const QString layout = writeLayout(dir, QStringLiteral("site.ini"), QSize(400, 300),
                                           {{QStringLiteral("Hall"), QStringLiteral("3"), QPoint(100, 100)}});
        ViewsWindow w;
        auto *recording = new korvi::RecordingControl(*w.window);
        QVERIFY(w.open(layout));
        const QString runs = dir.filePath(QStringLiteral("runs"));
        QVERIFY(QDir().mkpath(runs));
        w.dialogs->answers = {runs};
        QVERIFY(ViewsWindow::choose(w.rightClick(QPoint(300, 250)), QStringLiteral("Record runs…")));
        QTRY_VERIFY(recording->isOn());
        const korvi::RunSummary &summary = w.views->summary();
        w.clickStart();
        QTRY_COMPARE(summary.figures(1).tags[0].last, 180);

        // Pulled: the device and its stable name are gone.
        QVERIFY(reader.stop());
        QVERIFY(QFile::remove(adapterLink()));
        QTRY_COMPARE(summary.figures(1).linkState, korvi::LinkState::Closed);
        QVERIFY(korvi::statusToolTip(summary.figures(1), 0).contains(" · closed by the reader"));

        // Back, with a reader that reports only after a start command.
        SerialReader back;
        QVERIFY(back.start(120));
        QVERIFY(QFile::link(back.device(), adapterLink()));
        QTRY_COMPARE_WITH_TIMEOUT(summary.figures(1).tags[0].last, 120, 10000);
        QCOMPARE(summary.figures(1).linkState, korvi::LinkState::Connected);
        const QString tip = korvi::statusToolTip(summary.figures(1), 0);
        QVERIFY2(tip.contains(QRegularExpression("COM3 → " + QRegularExpression::escape(adapterLink()) +
                                                 " · reopened \\d\\d:\\d\\d:\\d\\d after the port came back")),
                 qPrintable(tip));
        QCOMPARE(w.window->isRunning(), true);
        w.clickStart();
        QVERIFY(!w.window->isRunning());

        // The recording: connected, closed, reopened, then readings of the reader that came back.
        QTRY_VERIFY(recording->currentRecorder() && recording->currentRecorder()->isDone());
        const QString file = QDir(runs).entryList({"*.csv"}, QDir::Files).value(0);
        korvi::RecordReader rows;
        QVERIFY2(rows.open(QDir(runs).filePath(file)), qPrintable(rows.error()));
        QStringList links;
        int readingsAfterReopen = 0;
        while (const std::optional<korvi::RecordRow> row = rows.next()) {
            if (row->event == korvi::RecordRow::Event::Link)
                links << row->state;
            if (row->event == korvi::RecordRow::Event::Reading && links.endsWith("reopened") && row->value == 120)
                ++readingsAfterReopen;
        }
        QCOMPARE(rows.badRows(), 0);
        QCOMPARE(links, (QStringList{"connected", "closed", "reopened"}));
        QVERIFY(readingsAfterReopen > 0);

        // Replayed, the reader's link ends connected again, said as reopened.
        korvi::RunSession replayed;
        replayed.setSourceFactory([&](const QList<korvi::DeviceRecord> &devices, const QString &, const QString &) {
            return std::make_unique<korvi::ReplaySource>(QDir(runs).filePath(file), devices, kTag2, 1000);
        });
        QVERIFY(replayed.start(w.window->layoutSnapshot().devices, kTag2, {}));
        auto *replay = static_cast<korvi::ReplaySource *>(replayed.source());
        QTRY_VERIFY(replay->hasEnded());
        QCOMPARE(replay->skippedRows(), 0);
        QCOMPARE(replayed.summary().figures(1).linkState, korvi::LinkState::Connected);
        QVERIFY(korvi::linkStateText(replayed.summary().figures(1)).startsWith("reopened "));
    }

    // The parameter dialog keeps its controls; a small button in the free space beside the COM
    // choice opens the window on the COM number chosen, and the COM choice's tooltip names the
    // device that number opens.
    void fromTheParameterDialog()
    {
        korvi::SerialPortMap map;
        QVERIFY(map.store(5, m_byId.filePath(kAdapter)));
        QTemporaryDir dir;
        ViewsWindow w;
        QVERIFY(w.open(writeLayout(dir, QStringLiteral("site.ini"), QSize(400, 300),
                                   {{QStringLiteral("Hall"), QStringLiteral("5"), QPoint(100, 100)}})));
        userinput::click(w.window->btn_Edit);
        QVERIFY(w.window->editMode());
        int chosenRow = -1;
        QVERIFY(doubleClickWithDialog(w.window->unit(1), [&](QWidget *modal) {
            auto *d = qobject_cast<TfrmParameter *>(modal);
            QVERIFY(d);
            QVERIFY(d->btnSerialPorts->isVisible());
            QVERIFY(d->GroupBox1->contentsRect().contains(d->btnSerialPorts->geometry()));
            for (QWidget *other : d->GroupBox1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other != d->btnSerialPorts)
                    QVERIFY2(!other->geometry().intersects(d->btnSerialPorts->geometry()),
                             qPrintable(other->objectName()));
            }
            QCOMPARE(d->cmbComPort->toolTip(),
                     "COM5 → " + m_byId.filePath(kAdapter) + " (port map), missing");
            // Drawn where the user sees it: the button's place is not plain group box.
            const QImage shot = d->grab().toImage();
            const QRect place(d->btnSerialPorts->mapTo(d, QPoint(0, 0)), d->btnSerialPorts->size());
            const QRgb groupColour = shot.pixel(d->GroupBox1->mapTo(d, QPoint(240, 62)));
            int drawn = 0;
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    drawn += shot.pixel(x, y) != groupColour;
            QVERIFY(drawn > place.width() * place.height() / 2);
            userinput::click(d->btnSerialPorts);
            auto *ports = d->findChild<korvi::SerialPortsWindow *>();
            QVERIFY(ports && ports->isVisible() && ports->isModal());
            const QList<QTableWidgetItem *> chosen = ports->comTable()->selectedItems();
            chosenRow = chosen.isEmpty() ? -1 : chosen.constFirst()->row();
            QVERIFY(ports->removeButton()->isEnabled());
            ports->close();
        }));
        QCOMPARE(chosenRow, 4);
    }

    // A device the user may not open: the way out is said once, not a bare error, by the
    // unattended run (as the user "nobody", since root may open anything) and by the window.
    void notPermitted()
    {
        int master = -1;
        int slave = -1;
        char name[128] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        const auto closePty = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        // As nobody the program runs from a copy beside the layout, in a folder nobody can reach
        // wherever the build lies.
        const sharedfolder::SharedFolder dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.whyNot()));
        QVERIFY(QFile::link(QString::fromLocal8Bit(name), dir.filePath("COM1")));
        QVERIFY(QFile::link(QString::fromLocal8Bit(name), dir.filePath("COM2")));
        const QString layout = writeLayout(dir.temporaryDir(), QStringLiteral("site.ini"), QSize(100, 100),
                                           {{QStringLiteral("Door"), QStringLiteral("1"), QPoint(10, 10)},
                                            {QStringLiteral("Gate"), QStringLiteral("2"), QPoint(60, 10)}});
        QVERIFY(QFile::setPermissions(layout, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(dir.filePath("plan.bmp"), QFile::ReadOwner | QFile::ReadOther));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVI_SERIAL_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        std::function<void()> becomeNobody;
        QString program = QStringLiteral(KORVI_APP_PATH);
        if (::geteuid() == 0) {
            becomeNobody = [] {
                using sharedfolder::kNobody;
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(77);
            };
            program = dir.addProgram(program);
            QVERIFY(!program.isEmpty());
            env.insert(QStringLiteral("TMPDIR"), sharedfolder::sharedTempFolder());
        } else {
            QVERIFY(::fchmod(slave, 0) == 0);
        }
        const Output run =
            runProgram({"--headless", layout, "--duration", "0.3"}, becomeNobody, env, program);
        if (run.exitCode == 77)
            QSKIP("root privileges cannot be dropped here");
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("COM1 (Door): not permitted: " + dir.filePath("COM1")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("COM2 (Gate): not permitted: " + dir.filePath("COM2")),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(QString::fromLatin1(korvi::kSerialNotPermittedText)), 1);

        // The window: one message, however many runs and ports meet it.
        ViewsWindow w;
        auto *control = new korvi::SerialPortsControl(*w.window);
        korvi::SerialLinkNotices *notices = w.window->findChild<korvi::SerialLinkNotices *>();
        QVERIFY(notices);
        ScriptedRun script;
        w.window->session().setSourceFactory(
            [&script](const QList<korvi::DeviceRecord> &, const QString &, const QString &) {
                auto s = std::make_unique<ScriptedRunSource>();
                script.source = s.get();
                return s;
            });
        QVERIFY(w.open(layout));
        for (int run = 0; run < 2; ++run) {
            w.clickStart();
            QVERIFY(script.source);
            for (int slot : {1, 2})
                emit script.source->linkChanged(
                    {{}, slot, korvi::LinkState::PortError, dir.filePath("COM1"), true});
            w.clickStart();
        }
        QMessageBox *box = control->notPermittedBox();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), "Serial port " + dir.filePath("COM1") + ": " +
                                  QString::fromLatin1(korvi::kSerialNotPermittedText));
        QCOMPARE(w.window->findChildren<QMessageBox *>().size(), 1);
        QCOMPARE(korvi::linkStateText(w.views->summary().figures(1)),
                 QString::fromLatin1(korvi::kSerialNotPermittedText));
    }

private:
    QString adapterLink() const { return m_byId.filePath(kAdapter); }

    // A run source that does nothing by itself; the test gives its events.
    class ScriptedRunSource : public korvi::RunEventSource
    {
    public:
        void start() override
        {
            m_running = true;
            emit runStarted({{}, kTag1, kTag2, {{1, "Door", 1, "COM1"}, {2, "Gate", 1, "COM2"}}});
        }
        void stop() override
        {
            if (m_running)
                emit runStopped({});
            m_running = false;
        }
        bool isRunning() const override { return m_running; }

    private:
        bool m_running = false;
    };
    struct ScriptedRun
    {
        ScriptedRunSource *source = nullptr;
    };

    QTemporaryDir m_config;
    QTemporaryDir m_byId;
};

QTEST_MAIN(TstSerialPorts)
#include "tst_serialports.moc"
