// Broken layout files, made by hand in a folder: each loads what it can, or nothing, and the
// window stays sound (at most 100 devices in slots 1.. without gaps, a usable map).

#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "support/scripteddialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray device(int number, const QByteArray &name, const QByteArray &link = "3")
{
    // Pads the number to at least three digits without cutting longer ones: 1 gives [KORVI001],
    // 10000 gives [KORVI10000].
    return "[KORVI" + QByteArray::number(number).rightJustified(3, '0') + "]\r\nName=" + name +
           "\r\nCommunication=" + link + "\r\n";
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // A fixed seed yields the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray jpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A real JPEG, its declared size changed to 65500 x 65500 pixels: decoding it would need 16 GB.
QByteArray hugeJpeg()
{
    QByteArray bytes = jpeg(QSize(64, 48));
    // FF C0 is the JPEG marker that starts a baseline frame. If it is not found, the empty result
    // makes the test fail instead of running with an ordinary picture.
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    if (sof < 0)
        return {};
    // After the two marker bytes come two of length and one of precision, so height is at offsets
    // 5 and 6 and width at 7 and 8, high byte first. Odd offsets get FF and even ones DC: FFDC is
    // 65500.
    for (int i : {5, 6, 7, 8})
        bytes[sof + i] = char(i % 2 ? 0xFF : 0xDC);
    return bytes;
}

QByteArray truncatedJpeg()
{
    const QByteArray bytes = jpeg(QSize(400, 300));
    return bytes.left(bytes.size() / 2);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The count is compared so that a short write is not mistaken for the broken content under
    // test.
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestBadLayouts : public QObject
{
    Q_OBJECT

private slots:
    void loadsWhatItCan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<int>("devices"); // -1: any number the file gives, up to 100
        QTest::addColumn<QByteArray>("firstName");
        QTest::addColumn<QString>("pictureFile"); // written beside the layout, named in it

        const QByteArray mega(1 << 20, 'x');
        QByteArray manySections;
        for (int n = 1; n <= 10000; ++n)
            manySections += device(n, "R" + QByteArray::number(n));

        QTest::newRow("binary garbage")
            << randomBytes(256 * 1024, 1) << QByteArray() << -1 << QByteArray() << QString();
        // Replacing each '[' keeps the noise from forming a section header by chance, so exactly
        // one device can be expected. The line break makes the real header start on its own line.
        QTest::newRow("garbage, then a device")
            << randomBytes(64 * 1024, 2).replace('[', '(') + "\n" + device(1, "Door") << QByteArray() << 1
            << QByteArray("Door") << QString();
        QTest::newRow("1 MB name") << device(1, mega) + device(2, "Hall") << QByteArray() << 2 << mega
                                   << QString();
        QTest::newRow("1 MB without a line break")
            << QByteArray(1 << 20, 'a') << QByteArray() << 0 << QByteArray() << QString();
        // The first 100 sections are kept and the rest dropped, so the first name is still R1.
        QTest::newRow("10,000 sections")
            << manySections << QByteArray() << 100 << QByteArray("R1") << QString();
        // Both names end in A4, a Big5 lead byte with no second byte after it; that must not cost
        // either device its section. What the names decode to is left open by the empty firstName.
        QTest::newRow("invalid Big5 bytes") << device(1, "\x81\x20\xFF\xFE\xA4") + device(2, "\xA4\xA4\xA4")
                                            << QByteArray("CP950") << 2 << QByteArray() << QString();
        QTest::newRow("invalid UTF-8 bytes")
            << device(1, "\xC3\x28\xF0\x28\x8C\xBC\xFF") << QByteArray() << 1 << QByteArray() << QString();
        QTest::newRow("huge JPEG") << "[KORVI]\r\nPicture=huge.jpg\r\n" + device(1, "Door") << QByteArray()
                                   << 1 << QByteArray("Door") << QStringLiteral("huge.jpg");
        QTest::newRow("truncated JPEG")
            << "[KORVI]\r\nPicture=cut.jpg\r\n" + device(1, "Door") << QByteArray() << 1 << QByteArray("Door")
            << QStringLiteral("cut.jpg");
        QTest::newRow("picture is a folder")
            << "[KORVI]\r\nPicture=plans\r\n" + device(1, "Door") << QByteArray() << 1 << QByteArray("Door")
            << QStringLiteral("plans/");
        // /dev/zero never reaches an end, so reading it whole would not return. The next row
        // reaches it through a link with an ordinary picture name.
        QTest::newRow("picture is /dev/zero") << "[KORVI]\r\nPicture=/dev/zero\r\n" + device(1, "Door")
                                              << QByteArray() << 1 << QByteArray("Door") << QString();
        QTest::newRow("picture links to /dev/zero")
            << "[KORVI]\r\nPicture=zero.jpg\r\n" + device(1, "Door") << QByteArray() << 1
            << QByteArray("Door") << QStringLiteral("zero.jpg");
    }

    void loadsWhatItCan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, codePage);
        QFETCH(int, devices);
        QFETCH(QByteArray, firstName);
        QFETCH(QString, pictureFile);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (pictureFile == QLatin1String("huge.jpg")) {
            const QByteArray huge = hugeJpeg();
            QVERIFY(!huge.isEmpty());
            writeFile(dir.filePath(pictureFile), huge);
        } else if (pictureFile == QLatin1String("cut.jpg"))
            writeFile(dir.filePath(pictureFile), truncatedJpeg());
        else if (pictureFile == QLatin1String("zero.jpg"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(pictureFile)));
        else if (pictureFile.endsWith(u'/'))
            QVERIFY(QDir(dir.path()).mkdir(pictureFile));
        const QString layout = dir.filePath(QStringLiteral("broken.ini"));
        writeFile(layout, content);

        // Set only while the window is built and removed before the layout is loaded, so the
        // constructor has to pick it up and the next row starts without it.
        if (!codePage.isEmpty())
            qputenv("KORVI_CODEPAGE", codePage);
        TfrmMain w(nullptr, dir.path());
        qunsetenv("KORVI_CODEPAGE");
        // The window takes ownership below; the plain pointer is kept only to count the messages,
        // and is usable while the window lives.
        auto *dialogs = new ScriptedDialogs;
        w.setFileDialogs(std::unique_ptr<korvi::FileDialogs>(dialogs));
        w.LoadLayout(layout);

        QVERIFY(w.unitCount() >= 0 && w.unitCount() <= 100);
        if (devices >= 0)
            QCOMPARE(w.unitCount(), devices);
        // With two devices, slots 1 and 2 must be filled and 3 to 100 empty, which rules out gaps
        // as well as a wrong count.
        for (int slot = 1; slot <= 100; ++slot)
            QCOMPARE(w.unit(size_t(slot)) != nullptr, slot <= w.unitCount());
        if (!firstName.isEmpty())
            QCOMPARE(w.unit(1)->Device.DeviceName, QString::fromUtf8(firstName));
        // A picture that cannot be shown leaves a blank map and one message; the layout keeps
        // the name it gives.
        if (pictureFile == QLatin1String("huge.jpg") || pictureFile.endsWith(u'/') ||
            content.contains("/dev/zero") || pictureFile == QLatin1String("zero.jpg")) {
            QVERIFY(w.imgMap->picture().isNull());
            // The expected name is the one in the layout: "plans/" loses the slash that only told
            // this test to make a folder, since chopped() removes one character when the condition
            // is true and none otherwise.
            QCOMPARE(w.MapPictureName(), pictureFile.isEmpty()
                                             ? QStringLiteral("/dev/zero")
                                             : pictureFile.chopped(pictureFile.endsWith(u'/')));
            QCOMPARE(dialogs->errors.size(), 1);
        }
        // The layout itself is left as it was.
        QFile f(layout);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite that only normalised line ends or encoding
        // would fail.
        QCOMPARE(f.readAll(), content);
    }
};

// The window under test is a widget, so a full QApplication is needed here.
QTEST_MAIN(TestBadLayouts)
#include "tst_badlayouts.moc"
