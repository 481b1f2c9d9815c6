#pragma once
// korvi-reader-sim as a child process of a test, at KORVI_SIM_PATH. Its READY line names each
// reader's link in order: "tcp:ADDRESS:PORT", "com:PATH" or "off".

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

struct ReaderSim
{
    QProcess process;
    QStringList links;

    // Starts it with these arguments and waits for READY.
    bool start(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KORVI_SIM_PATH), args);
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!process.canReadLine() && process.state() == QProcess::Running && t.elapsed() < 10000)
            process.waitForReadyRead(100);
        const QByteArray ready = process.readLine().trimmed();
        if (!ready.startsWith("READY "))
            return false;
        links = QString::fromLatin1(ready.mid(6)).split(u' ');
        return true;
    }
    // Reader `reader` (from 1) as a layout names its link: "127.0.0.1:PORT" or the COM path.
    QString link(int reader) const { return links.value(reader - 1).section(u':', 1); }
    quint16 tcpPort(int reader) const { return quint16(links.value(reader - 1).section(u':', 2).toUInt()); }
    // SIGTERM; true when it ended cleanly within 5 s.
    bool stop()
    {
        process.terminate();
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }
    ~ReaderSim()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
};
