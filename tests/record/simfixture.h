#pragma once

// The reader simulator as a child process, a layout that points at it, and what it says it sent.

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace recordtest {

inline const QByteArray kTag1 = "2010072910309001";
inline const QByteArray kTag2 = "2010072910309002";

// A loopback port nobody listens on: a reader there refuses the connection.
inline quint16 refusingPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

struct Sim
{
    QProcess process;
    QString reportLog;
    QList<quint16> ports; // per reader, 0 for one that is offline

    // Starts the simulator with `args` (readers, scenario); it logs every report it sends into `dir`.
    bool start(const QTemporaryDir &dir, const QStringList &args)
    {
        reportLog = dir.filePath(QStringLiteral("sent.log"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KORVI_SIM_PATH),
                      QStringList{QStringLiteral("--report-log"), reportLog} + args);
        if (!process.waitForStarted())
            return false;
        QDeadlineTimer deadline(20000);
        while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
            process.waitForReadyRead(100);
        const QByteArray ready = process.readLine().trimmed();
        if (!ready.startsWith("READY"))
            return false;
        for (const QByteArray &link : ready.split(' ').mid(1))
            ports << (link.startsWith("tcp:") ? link.split(':').last().toUShort() : 0);
        return !ports.isEmpty();
    }
    ~Sim() { stop(); }
    // SIGTERM: the simulator writes the rest of its report log.
    void stop()
    {
        if (process.state() == QProcess::Running) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }

    // (tag, value) of every report the simulator sent, per reader number (1, 2, ...); complete
    // once the simulator has stopped.
    QHash<int, QList<QPair<QByteArray, int>>> sent() const
    {
        QHash<int, QList<QPair<QByteArray, int>>> result;
        QFile f(reportLog);
        if (!f.open(QIODevice::ReadOnly))
            return result;
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
            if (parts.size() >= 3)
                result[parts[0].toInt()].append({parts[1], parts[2].toInt()});
        }
        return result;
    }
};

// Writes a layout: one reader per entry (name, type, port on 127.0.0.1), and the two tag lists.
struct LayoutReader
{
    QString name;
    int type;
    quint16 port;
};

inline QString writeLayout(const QTemporaryDir &dir, const QString &fileName,
                           const QList<LayoutReader> &readers,
                           const QByteArray &tags = "[TAG01]\n01=" + kTag1 + "\n[TAG02]\n01=" + kTag2 + "\n")
{
    QByteArray text;
    for (int i = 0; i < readers.size(); ++i) {
        text += QStringLiteral("[KORVI%1]\nName=%2\nCommunication=127.0.0.1:%3\nTop=%4\nLeft=%5\nType=%6\n")
                    .arg(i + 1, 3, 10, QLatin1Char('0'))
                    .arg(readers[i].name)
                    .arg(readers[i].port)
                    .arg(20 + 60 * (i / 4))
                    .arg(20 + 60 * (i % 4))
                    .arg(readers[i].type)
                    .toUtf8();
    }
    text += tags;
    QFile f(dir.filePath(fileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return QString();
    return f.fileName();
}

} // namespace recordtest
