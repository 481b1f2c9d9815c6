// The layout as a plain value: read from a file for a run without a window, and looked up by slot.
#include "layout/layoutsnapshot.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes small layout files into a temporary folder, reads them back with readLayoutSnapshot and
// compares the resulting plain value field by field. Other cases fill a LayoutSnapshot by hand to
// check lookup by slot, or expect a read to fail with an error text. Tests share no state: each
// makes its own folder or snapshot. The helper truncates an existing file, so one path can be
// rewritten in a loop, and its QFile closes on return, before the reader opens the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TstLayoutSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatTheWindowLoads_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Covers several spellings at once: a quoted number with spaces around the equals sign, a
        // tag with a leading blank (" BBB" must read as "BBB"), and an empty Name in the middle
        // section.
        const QByteArray plain =
            "[KORVI]\nPicture=plan.jpg\nPixelsPerMetre = \"12.5\"\n"
            "[KORVI001]\nName=Hall\nCommunication=127.0.0.1:4001\nTop=50\nLeft=60\nType=1\n"
            "[KORVI002]\nName=\nCommunication=3\n"
            "[KORVI003]\nName=Gate\nCommunication=3\nTop=80\nLeft=200\nType=2\n"
            "[TAG01]\n01=AAA\n02= BBB\n[TAG02]\n01=CCC\n";
        QTest::newRow("as written") << plain;
        // As a spreadsheet saves it: a byte order mark and CRLF line ends.
        QByteArray edited = plain;
        edited.replace("\n", "\r\n");
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF") + edited;
    }
    void readsWhatTheWindowLoads()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.ini"));
        QVERIFY(writeFile(path, file));

        QString error;
        const std::optional<korvi::LayoutSnapshot> s = korvi::readLayoutSnapshot(path, korvi::CodePage::utf8(), &error);
        // A failed check returns from the test here, so the dereferences below only run on a
        // filled optional.
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->file, path);
        QCOMPARE(s->fileName(), QStringLiteral("site.ini"));
        QCOMPARE(s->pictureName, QStringLiteral("plan.jpg"));
        QCOMPARE(s->pixelsPerMetre, 12.5);
        // A section without a name uses no slot: the devices fill slots 1 and 2.
        QCOMPARE(s->devices.size(), 2);
        QCOMPARE(s->devices[0].UnitNo, 1);
        QCOMPARE(s->devices[0].IPAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(s->devices[0].PortNo, 4001);
        QCOMPARE(s->devices[1].UnitNo, 2);
        QCOMPARE(s->devices[1].ComPortNo, 3);
        QCOMPARE(s->deviceName(2), QStringLiteral("Gate"));
        // Slot 2 is filled from [KORVI003], because the nameless [KORVI002] is passed over; hence
        // Left=200.
        QCOMPARE(s->device(2)->SavedLeft, 200);
        QCOMPARE(s->tags1, (QStringList{"AAA", "BBB"}));
        QCOMPARE(s->tags2, QStringList{"CCC"});
        // The tags a run takes: the last entry of each list.
        QCOMPARE(s->tag1, QStringLiteral("BBB"));
        QCOMPARE(s->tag2, QStringLiteral("CCC"));
    }

    void planScaleThatIsNoScaleReadsAsNone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.ini"));
        // "1e2" is the subtle one: a general number parser would take it as 100, but the reader
        // must yield 0.0.
        for (const QByteArray value : {"", "12,5", "-3", "40 px/m", "1e2"}) {
            QVERIFY(writeFile(path, "[KORVI]\nPixelsPerMetre=" + value + "\n"));
            QCOMPARE(korvi::readLayoutSnapshot(path, korvi::CodePage::utf8())->pixelsPerMetre, 0.0);
        }
    }

    void slotsWithoutADevice()
    {
        korvi::LayoutSnapshot s;
        korvi::DeviceRecord d;
        d.UnitNo = 100;
        d.DeviceName = QStringLiteral("Last");
        s.devices.append(d);
        // The only device sits at list index 0 with UnitNo 100, so a lookup by position instead of
        // UnitNo would fail here; 99 and 101 catch near misses.
        for (int slot : {-1, 0, 1, 99, 101}) {
            QVERIFY(!s.device(slot));
            QVERIFY(s.deviceName(slot).isEmpty());
        }
        QCOMPARE(s.deviceName(100), QStringLiteral("Last"));
        QVERIFY(s.fileName().isEmpty()); // never saved
    }

    void unreadableFiles()
    {
        QTemporaryDir dir;
        // The second path exists but is a folder, so opening it as a file fails in another way
        // than a missing one.
        for (const QString &path : {dir.filePath(QStringLiteral("missing.ini")), dir.path()}) {
            QString error;
            QVERIFY(!korvi::readLayoutSnapshot(path, korvi::CodePage::utf8(), &error));
            QVERIFY(!error.isEmpty());
        }
    }

    void theCodePageDecodesNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big5.ini"));
        const std::optional<korvi::CodePage> cp950 = korvi::CodePage::fromName(QStringLiteral("CP950"));
        // QSKIP leaves the test, so cp950 holds a value from here on.
        if (!cp950)
            QSKIP("this system's iconv has no CP950");
        QVERIFY(writeFile(path, "[KORVI001]\r\nName=" + cp950->encode(u"倉庫") + "\r\nCommunication=4\r\n"));
        const std::optional<korvi::LayoutSnapshot> s = korvi::readLayoutSnapshot(path, *cp950);
        QVERIFY(s);
        QCOMPARE(s->deviceName(1), QStringLiteral("倉庫"));
        QCOMPARE(s->codePage.name(), cp950->name());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstLayoutSnapshot)
#include "tst_layoutsnapshot.moc"
