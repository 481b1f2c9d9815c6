#pragma once
// What the benchmarks share: their clocks and korvi-reader-sim (at KORVI_SIM_PATH) as a child
// process for one run.

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ctime>
#include <sys/resource.h>

namespace bench {

// The clock the simulator stamps its report log with.
inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Lets sockets, timers and paints go on for `ms` while this process sleeps between events: a loop
// of processEvents() would spin and count its own spinning as the run's CPU.
inline void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of this process so far, user and system.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The value of the line that starts with `key` in a file such as /proc/self/status.
inline QByteArray procField(const char *file, const char *key)
{
    QFile f(QString::fromLatin1(file));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith(key))
                return line.mid(line.indexOf(':') + 1).trimmed();
        }
    }
    return {};
}

// A size of this process from /proc/self/status ("VmHWM", "VmRSS", ...) in MB.
inline double processMemoryMb(const char *key)
{
    return procField("/proc/self/status", key).split(' ').value(0).toDouble() / 1024.0;
}
// Peak resident size of this process in MB since the last resetPeakMemory().
inline double peakMemoryMb() { return processMemoryMb("VmHWM"); }
inline double residentMemoryMb() { return processMemoryMb("VmRSS"); }

// A whole file's bytes, empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` as the whole file; false when it could not be written.
inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writing 5 to clear_refs restarts the kernel's peak count, so each run gets its own peak.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

class Simulator
{
public:
    ~Simulator() { stop(); }

    // Starts it with `args`, its errors going to DIR/sim.err, and waits for READY; returns one
    // link token per reader ("tcp:ADDRESS:PORT", "com:PATH"), or nothing with *error set.
    QStringList start(const QStringList &args, const QString &dir, QString *error)
    {
        m_process.setStandardErrorFile(dir + QStringLiteral("/sim.err"));
        m_process.start(QStringLiteral(KORVI_SIM_PATH), args);

        // Blocking is fine here: the run has not started yet.
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(15000))
            out += m_process.readAllStandardOutput();
        const QByteArray line = out.left(out.indexOf('\n'));
        if (!line.startsWith("READY ")) {
            QFile err(dir + QStringLiteral("/sim.err"));
            err.open(QIODevice::ReadOnly);
            *error = QStringLiteral("simulator not ready: %1")
                         .arg(QString::fromLocal8Bit(err.readAll().trimmed()));
            return {};
        }
        return QString::fromLatin1(line.mid(6)).split(u' ', Qt::SkipEmptyParts);
    }

    // SIGTERM; the simulator writes the rest of its report log and removes its COM links.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Where --report-log should write, in the run's directory.
    static QString logPath(const QString &dir) { return dir + QStringLiteral("/reports.log"); }

private:
    QProcess m_process;
};

} // namespace bench
