// Replacing a file in one step: content, permissions, links, and what a save cut short leaves.
#include "layout/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace korvi;

namespace {

QByteArray readFile(const QString &path)
{
    // An unreadable file yields a marker text, so a comparison fails visibly instead of matching
    // an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY only leaves this helper; the test itself goes on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesKeepingPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.ini");
        // The target does not exist yet, so this covers creation; the next save covers
        // replacement.
        QVERIFY(writeFileAtomically(path, "first\r\n"));
        QCOMPARE(readFile(path), QByteArray("first\r\n"));

        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        QVERIFY(writeFileAtomically(path, "second"));
        QCOMPARE(readFile(path), QByteArray("second"));
        // Qt also reports the current user's rights as separate User flags, which were not part of
        // mode and are masked out.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), mode);
        // Hidden files are listed too, so a temporary file left behind would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.ini"});
    }

    void followsALink()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("real");
        const QString real = dir.filePath("real/site.ini");
        writeFile(real, "old");
        const QString link = dir.filePath("site.ini");
        QVERIFY(QFile::link(real, link));
        QVERIFY(writeFileAtomically(link, "new"));
        // The link must still be a link: the save replaces the file it points to, not the link.
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(readFile(real), QByteArray("new"));
    }

    // The hidden file of a save that was cut short is replaced, even when it is a link planted
    // there: nothing is written through it.
    void leftoverOfACutSaveIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.ini");
        writeFile(path, "old");
        writeFile(dir.filePath("elsewhere"), "keep");
        const QString leftover = dir.filePath(atomicSaveTempName("site.ini"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), leftover));
        QVERIFY(writeFileAtomically(path, "new"));
        QCOMPARE(readFile(path), QByteArray("new"));
        QCOMPARE(readFile(dir.filePath("elsewhere")), QByteArray("keep"));
        // exists() follows links and is false for a dangling one, hence the second check.
        QVERIFY(!QFileInfo::exists(leftover) && !QFileInfo(leftover).isSymLink());
    }

    void failureLeavesTheTarget()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.ini");
        writeFile(path, "old");
        QString reason;
        // The parent folder does not exist, so no file can be created there.
        QVERIFY(!writeFileAtomically(dir.filePath("missing/site.ini"), "new", &reason));
        QVERIFY(!reason.isEmpty());
        if (::geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        // Without write permission on the folder, no new file can be created in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!writeFileAtomically(path, "new", &reason));
        // Restored before the last check, so that the temporary folder can be removed even if that
        // check fails.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(path), QByteArray("old"));
    }
};

// Only files are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
