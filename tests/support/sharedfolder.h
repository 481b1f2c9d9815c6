#pragma once
// What a test runs as another user (root's tests drop to "nobody" to meet file modes) must lie
// where that user can reach it. The clone, and with it the build folder, may lie in a folder only
// its owner may enter (a home folder, `mktemp -d`: 0700), and so may $TMPDIR: such a test copies
// the program into a folder of its own whose every parent lets others pass.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sharedfolder {

constexpr uid_t kNobody = 65534;

// True when a user other than the owner may pass through every folder from / to `folder`.
inline bool othersCanPass(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return false;
    for (;;) {
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (path == QLatin1String("/"))
            return true;
        path = QFileInfo(path).path();
    }
}

// The first temporary folder ($TMPDIR, /tmp, /var/tmp) that every user can pass through; empty
// when there is none.
inline QString sharedTempFolder()
{
    for (const QString &candidate : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (othersCanPass(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

// A fresh folder of the test's own (0755) in sharedTempFolder(), removed with this object.
class SharedFolder
{
public:
    SharedFolder()
    {
        const QString base = sharedTempFolder();
        if (base.isEmpty())
            return;
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/korvi-shared-XXXXXX"));
        if (!m_dir->isValid() || ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) != 0)
            m_dir.reset();
    }
    bool isValid() const { return m_dir != nullptr; }
    // Why isValid() is false.
    static QString whyNot() { return QStringLiteral("no temporary folder that every user can enter"); }
    QString path() const { return m_dir ? m_dir->path() : QString(); }
    QString filePath(const QString &name) const { return m_dir ? m_dir->filePath(name) : QString(); }
    // For helpers that write into a QTemporaryDir; only while isValid().
    const QTemporaryDir &temporaryDir() const { return *m_dir; }

    // A copy of `program` in this folder that every user may run; its path, or empty when it
    // cannot be made.
    QString addProgram(const QString &program) const
    {
        if (!m_dir)
            return {};
        const QString target = m_dir->filePath(QFileInfo(program).fileName());
        if (!QFile::copy(program, target) || ::chmod(QFile::encodeName(target).constData(), 0755) != 0)
            return {};
        return target;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace sharedfolder
