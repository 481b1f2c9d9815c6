// Saves cut short: a child process that saves a 100-device layout over and over is killed at
// random moments. Every kill must leave the layout whole, old or new, and nothing behind that
// would get in the way of the next save.

#include "layout/atomicfile.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace korvi;

namespace {

// Writes the layout with every device named "<generation>-<slot>", as one save does.
bool saveGeneration(const QString &path, int generation)
{
    std::array<DeviceRecord, kSlotTableSize> devices{};
    std::array<const DeviceRecord *, kSlotTableSize> table{};
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        DeviceRecord &d = devices[size_t(slot)];
        d.DeviceName = QStringLiteral("%1-%2").arg(generation).arg(slot);
        d.DeviceType = 1 + slot % 2;
        d.Manner = kMannerTcp;
        d.IPAddress = QStringLiteral("10.0.%1.%2").arg(generation % 250).arg(slot);
        d.PortNo = 5000 + slot;
        d.ComPortNo = 1;
        d.SavedLeft = 20 + slot;
        d.SavedTop = 20 + generation % 500;
        table[size_t(slot)] = &d;
    }
    IniDocument doc;
    if (!doc.load(path))
        return false;
    writeLayout(doc, QStringLiteral("plan-%1.jpg").arg(generation), table);
    return doc.save(path);
}

// The child: saves generation after generation until it is killed. It says when the first
// save is done, so that the kill always falls among the saves and not into start-up.
int saveForever(const QString &path)
{
    for (int generation = 1;; ++generation) {
        if (!saveGeneration(path, generation))
            return 3;
        if (generation == 1) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesLeaveAWholeLayout()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("site.ini"));
        // Content of its own that every save must keep.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("; site notes\r\n[TAG01]\r\n01=2010072910309001\r\n");
        }
        QVERIFY(saveGeneration(path, 0));

        QRandomGenerator random(20261215);
        int lastGeneration = 0;
        for (int round = 0; round < 30; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-forever"), path});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000));
            QTest::qWait(5 + int(random.bounded(60)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed while still saving

            IniDocument doc;
            QString error;
            QVERIFY2(doc.load(path, &error), qPrintable(error));
            const LayoutContent layout = readLayout(doc);
            QCOMPARE(layout.devices.size(), kMaxSlot);
            const QString generation = layout.devices.first().DeviceName.section(u'-', 0, 0);
            for (const DeviceRecord &d : layout.devices)
                QCOMPARE(d.DeviceName.section(u'-', 0, 0), generation);
            QCOMPARE(layout.picture, QStringLiteral("plan-%1.jpg").arg(generation));
            QCOMPARE(layout.tags1, QStringList{QStringLiteral("2010072910309001")});
            QCOMPARE(doc.readString(u"KORVI100", u"Name", {}), QStringLiteral("%1-100").arg(generation));
            lastGeneration = generation.toInt();

            // Besides the layout, at most the save's own hidden file can be there, cut short
            // between its writing and its rename; the next save replaces it.
            QStringList others = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            others.removeAll(QStringLiteral("site.ini"));
            others.removeAll(atomicSaveTempName(QStringLiteral("site.ini")));
            QCOMPARE(others, QStringList());
        }
        QVERIFY(lastGeneration > 0);
        QVERIFY(saveGeneration(path, 999));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("site.ini")});
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--save-forever") == 0) {
        QCoreApplication app(argc, argv);
        return saveForever(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestSaveFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefaults.moc"
