/*
 * Turns a broker URL into the connection's target and back into text fit for display, and fetches
 * the password separately, from a file or the environment. Both password sources are read once per
 * process and remembered behind a mutex, since neither can be counted on to give its value a
 * second time. The last two functions turn free text, such as a layout's file name, into a valid
 * topic level or prefix.
 */
#include "mqtt/mqtturl.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace korvi {

QString MqttTarget::displayUrl() const
{
    QString url = tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://");
    if (!user.isEmpty())
        url += user + u'@';
    // An IPv6 host needs brackets to set its colons apart from the port's: "::1" gives
    // "[::1]:1883".
    url += host.contains(u':') ? u'[' + host + u']' : host;
    url += u':' + QString::number(port) + u'/' + prefix;
    return url;
}

// The target changes only on success. Then all but its caFile is replaced, the password included,
// so readMqttPassword() has to come after this.
bool parseMqttUrl(const QString &text, MqttTarget *target, QString *error)
{
    auto fail = [error, &text](const QString &why) {
        *error = QCoreApplication::translate("korvi::BrokerUrl", "the broker URL \"%1\" %2").arg(text, why);
        return false;
    };
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "is not a URL (mqtt://[user@]host[:port]/[prefix])"));
    MqttTarget result;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mqtts")
        result.tls = true;
    else if (scheme != u"mqtt")
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "is not mqtt:// or mqtts://"));
    // The colon test is there for a password that is present but empty, as in "user:@host".
    if (!url.password().isEmpty() || url.userInfo().contains(u':'))
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "holds a password; give it in KORVI_MQTT_PASSWORD or with "
                                   "--mqtt-password-file instead"));
    result.host = url.host();
    if (result.host.isEmpty())
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "names no broker host"));
    const int port = url.port(result.tls ? 8883 : 1883);
    if (port < 1 || port > 65535)
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "has a port outside 1..65535"));
    result.port = quint16(port);
    result.user = url.userName();
    if (url.hasQuery() || url.hasFragment())
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "has a query or fragment; only a topic prefix may follow the host"));
    QString prefix = url.path();
    // Outer slashes go, so "/a/b/" gives "a/b" and a bare "/" an empty prefix, which is accepted.
    // A "//" still left is an empty level inside.
    while (prefix.startsWith(u'/'))
        prefix.remove(0, 1);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    // '+' and '#' are wildcards of subscriptions, and MQTT allows neither them nor a null
    // character in a topic that is published to.
    if (prefix.contains(u'+') || prefix.contains(u'#') || prefix.contains(QStringLiteral("//")) ||
        prefix.contains(QChar(0)))
        return fail(QCoreApplication::translate("korvi::BrokerUrl", "has a prefix with '+', '#' or an empty level"));
    result.prefix = prefix;
    result.caFile = target->caFile;
    *target = result;
    return true;
}

bool readMqttPassword(const QString &passwordFile, MqttTarget *target, QString *error)
{
    if (passwordFile.isEmpty()) {
        target->password = takeEnvironmentMqttPassword();
        return true;
    }
    // Each file is read once: the options are checked before the connection is set up, and a
    // pipe (/dev/fd/N, how a watch opened from the site list gets its password) reads only once.
    static std::mutex mutex;
    // Keyed by the path as given; later changes to the file go unnoticed. A failed open is not
    // stored, so it can be tried again.
    static QHash<QString, QString> read;
    // Held during the read as well, or two threads could both start on the same pipe.
    const std::lock_guard lock(mutex);
    if (const auto known = read.constFind(passwordFile); known != read.cend()) {
        target->password = *known;
        return true;
    }
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("korvi::BrokerUrl", "cannot read the password file %1: %2").arg(passwordFile, file.errorString());
        return false;
    }
    // A password is short; a huge file is a wrong file, not a password.
    const QByteArray bytes = file.read(4096);
    // Only the first line counts: "abc\r\nxyz" gives "abc". Spaces stay, and an empty file gives
    // an empty password without an error.
    QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    target->password = QString::fromUtf8(line);
    read.insert(passwordFile, target->password);
    return true;
}

// The first call empties the variable; later calls return the copy kept, also when nothing was
// set.
QString takeEnvironmentMqttPassword()
{
    static std::mutex mutex;
    static std::optional<QString> taken;
    const std::lock_guard lock(mutex);
    if (!taken) {
        // The '=' keeps longer names with the same start from matching. `sizeof` counts the
        // closing null, hence the -1: 20 characters are compared.
        static constexpr char kName[] = "KORVI_MQTT_PASSWORD=";
        // Copy first, then overwrite, then unset: once unset, the entry can no longer be found
        // through environ.
        taken = qEnvironmentVariable("KORVI_MQTT_PASSWORD");
        // unsetenv() only unlinks the entry; its text would stay readable in /proc/PID/environ.
        for (char **entry = environ; entry && *entry; ++entry) {
            if (std::strncmp(*entry, kName, sizeof kName - 1) == 0) {
                char *value = *entry + sizeof kName - 1;
                std::memset(value, 0, std::strlen(value));
            }
        }
        ::unsetenv("KORVI_MQTT_PASSWORD");
    }
    return *taken;
}

// Works per UTF-16 unit: "Hall 2/B" gives "Hall_2_B", and a character outside the basic plane
// gives two underscores. Different texts can give the same result, as "a b" and "a/b" do.
QString topicSafe(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '_' || u == '.';
        result += keep ? c : QChar(u'_');
    }
    if (result.isEmpty() || result == u"." || result == u"..")
        return QStringLiteral("site");
    return result;
}

QString defaultSitePrefix(const QString &layoutFile)
{
    // Only the last suffix is dropped: "hall.v2.json" gives "korvi/hall.v2". The slash is added
    // outside topicSafe(), which would replace it.
    return QStringLiteral("korvi/") + topicSafe(QFileInfo(layoutFile).completeBaseName());
}

} // namespace korvi
