#pragma once
// A real mosquitto broker for a test: its own config on a free loopback port, a password file with
// a publishing account ("site") and a read-only one ("desk"), an ACL, no persistence. Stopped
// with the fixture; stop() and start() again on the same port model an outage.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace brokertest {

inline const QString kSiteUser = QStringLiteral("site");
inline const QString kSitePassword = QStringLiteral("site-pw-81");
inline const QString kDeskUser = QStringLiteral("desk");
inline const QString kDeskPassword = QStringLiteral("desk-pw-27");

struct Broker
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    bool configure()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return false;
        port = probe.serverPort();
        probe.close();
        const QString passwords = dir.filePath(QStringLiteral("passwd"));
        for (const auto &[user, password] : {std::pair{kSiteUser, kSitePassword}, std::pair{kDeskUser, kDeskPassword}}) {
            QStringList args{QStringLiteral("-b"), passwords, user, password};
            if (!QFile::exists(passwords))
                args.prepend(QStringLiteral("-c"));
            if (QProcess::execute(QStringLiteral("mosquitto_passwd"), args) != 0)
                return false;
        }
        QFile acl(dir.filePath(QStringLiteral("acl")));
        if (!acl.open(QIODevice::WriteOnly))
            return false;
        acl.write("user site\ntopic readwrite korvi/#\ntopic readwrite homeassistant/#\n\n"
                  "user desk\ntopic read korvi/#\n");
        acl.close();
        QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // Run as root, the broker would drop to the user "mosquitto", who cannot read the test's
        // private folder; it stays the user the test runs as.
        const passwd *self = ::getpwuid(::getuid());
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\nacl_file %3\n"
                                  "persistence false\nlog_dest stderr\nlog_type error\nuser %4\n")
                       .arg(port)
                       .arg(passwords, acl.fileName(), QString::fromLocal8Bit(self ? self->pw_name : "root"))
                       .toUtf8());
        return true;
    }

    bool start()
    {
        if (port == 0 && !configure())
            return false;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!process.waitForStarted(5000))
            return false;
        // Up once it takes connections.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    ~Broker() { stop(); }

    QString url(const QString &user, const QString &prefix) const
    {
        return QStringLiteral("mqtt://%1@127.0.0.1:%2/%3").arg(user).arg(port).arg(prefix);
    }

    // The retained messages under `filter` as a reader with `user` sees them: topic -> payload.
    QMap<QString, QByteArray> retained(const QString &filter, const QString &user = kDeskUser,
                                       const QString &password = kDeskPassword) const
    {
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                   QStringLiteral("-u"), user, QStringLiteral("-P"), password, QStringLiteral("-t"), filter,
                   QStringLiteral("-F"), QStringLiteral("%t\t%x"), QStringLiteral("--retained-only"), QStringLiteral("-W"), QStringLiteral("1")});
        sub.waitForFinished(5000);
        QMap<QString, QByteArray> messages;
        for (const QByteArray &line : sub.readAllStandardOutput().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                messages.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
        }
        return messages;
    }

    // Publishes with mosquitto_pub as `user`; its exit code.
    int publish(const QString &topic, const QByteArray &payload, bool retain, const QString &user = kSiteUser,
                const QString &password = kSitePassword) const
    {
        QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                         QStringLiteral("-u"), user, QStringLiteral("-P"), password, QStringLiteral("-q"),
                         QStringLiteral("1"), QStringLiteral("-t"), topic, QStringLiteral("-s")};
        if (retain)
            args << QStringLiteral("-r");
        QProcess pub;
        pub.start(QStringLiteral("mosquitto_pub"), args);
        pub.waitForStarted(5000);
        pub.write(payload);
        pub.closeWriteChannel();
        pub.waitForFinished(5000);
        return pub.exitCode();
    }
};

} // namespace brokertest
