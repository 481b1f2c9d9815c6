/*
 * Finds the device path behind a COM number and lists the serial ports that are present. A number
 * is looked up first in the user's port map, kept in an INI file, and then in a folder or a
 * default naming rule. The list of ports joins what Qt reports with the links of the by-id folder,
 * which give a device a lasting name. SerialPortMap loads and stores the entries, and the text
 * functions at the end show both sides together for people to read.
 */
#include "serial/serialports.h"

#include "monitor/runlinks.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>

#include <algorithm>

namespace korvi {

namespace {

const QString kSettingsGroup = QStringLiteral("SerialPorts");

// Returned by value although QSettings cannot be copied: the object is built directly in the
// caller, so the return must stay a plain temporary.
QSettings userSettings()
{
    // An INI file under the user's configuration folder ($XDG_CONFIG_HOME or ~/.config), one
    // that a person can read and mend.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                     QStringLiteral("korvi-signal-test"));
}

// COM number of a settings key "COM<n>", or 0.
int comPortOfKey(const QString &key)
{
    // One or two digits in either case: "com3" gives 3, while "COM0" and "COM123" give 0, as does
    // a number above kMaxComPort.
    static const QRegularExpression pattern(QStringLiteral("^COM(\\d{1,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(key);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    return n >= 1 && n <= kMaxComPort ? n : 0;
}

QString settingsProblem(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QObject::tr("it cannot be written");
    case QSettings::FormatError:
        return QObject::tr("it is not a settings file this program can read");
    }
    return QObject::tr("it cannot be written");
}

// Device each link in the by-id folder leads to (canonical path -> link), first link by name.
QMap<QString, QString> stableLinks()
{
    QMap<QString, QString> links;
    const QDir dir(serialByIdDir());
    // QDir::System is needed because links to device nodes do not count as ordinary files and
    // would be left out. Sorting by name decides which link is kept when several lead to one
    // device.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink())
            continue;
        const QString target = entry.canonicalFilePath();
        // The canonical path is empty when a link leads nowhere, and such links are skipped.
        if (!target.isEmpty() && !links.contains(target))
            links.insert(target, entry.absoluteFilePath());
    }
    return links;
}

void fillFromInfo(PresentPort &port, const QSerialPortInfo &info)
{
    port.description = info.description();
    port.manufacturer = info.manufacturer();
    port.serialNumber = info.serialNumber();
    // The ids count only as a pair; with one of them missing, both fields stay as they were.
    port.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    if (port.hasIds) {
        port.vendorId = info.vendorIdentifier();
        port.productId = info.productIdentifier();
    }
}

} // namespace

QString comSourceName(ComResolution::Source source)
{
    switch (source) {
    case ComResolution::Source::UserMap:
        return QObject::tr("port map");
    case ComResolution::Source::SerialDir:
        return QStringLiteral("KORVI_SERIAL_DIR");
    case ComResolution::Source::Default:
        return QStringLiteral("default");
    case ComResolution::Source::None:
        // No source means no name, so the result is an empty string.
        break;
    }
    return {};
}

QString serialByIdDir()
{
    const QString dir = qEnvironmentVariable("KORVI_SERIAL_BY_ID");
    // A variable that is set but empty counts as not set.
    return dir.isEmpty() ? QStringLiteral("/dev/serial/by-id") : dir;
}

QList<PresentPort> presentSerialPorts()
{
    // A working copy: every port found below takes its link out, and what remains are the devices
    // Qt did not list.
    QMap<QString, QString> links = stableLinks();
    QList<PresentPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PresentPort port;
        port.systemPath = info.systemLocation();
        // The links are keyed by canonical path, so the port's own path is resolved the same way
        // before the lookup. If it cannot be resolved, the path as reported is tried.
        const QString canonical = QFileInfo(port.systemPath).canonicalFilePath();
        port.stablePath = links.take(canonical.isEmpty() ? port.systemPath : canonical);
        fillFromInfo(port, info);
        ports.append(port);
    }
    // Devices the system does not list as serial ports (pseudo-terminals, devices of drivers
    // it does not know) but that have a stable name.
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        PresentPort port;
        port.systemPath = it.key();
        port.stablePath = it.value();
        fillFromInfo(port, QSerialPortInfo(it.key()));
        ports.append(port);
    }
    // Sorted as text, so /dev/ttyUSB10 comes before /dev/ttyUSB2.
    std::sort(ports.begin(), ports.end(),
              [](const PresentPort &a, const PresentPort &b) { return a.systemPath < b.systemPath; });
    return ports;
}

SerialPortMap SerialPortMap::load()
{
    SerialPortMap map;
    QSettings settings = userSettings();
    settings.beginGroup(kSettingsGroup);
    for (const QString &key : settings.childKeys()) {
        const int n = comPortOfKey(key);
        // An unquoted comma in a hand-edited value makes Qt read a list; the path is the whole.
        const QVariant value = settings.value(key);
        // The parts are joined with the comma that split them: a value read as "/dev/a" and "b"
        // becomes "/dev/a,b" again.
        const QString path =
            (value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString())
                .trimmed();
        // Keys that are not COM numbers and paths that are not absolute are passed over without a
        // message. Cleaning turns /dev//ttyS0 into /dev/ttyS0, which matters because comPortOf()
        // compares paths as text.
        if (n > 0 && QDir::isAbsolutePath(path))
            map.m_paths.insert(n, QDir::cleanPath(path));
    }
    return map;
}

QString SerialPortMap::settingsFile()
{
    return userSettings().fileName();
}

// Compares the text only, so a link and the device it leads to are different paths here. The first
// entry that matches wins, and 0 means there is none.
int SerialPortMap::comPortOf(const QString &path) const
{
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    return 0;
}

// An empty path removes the entry. The change goes to the file first and into m_paths only after
// that has worked, so the map in memory does not run ahead of the file. `error` may be null.
bool SerialPortMap::store(int comPortNo, const QString &path, QString *error)
{
    if (comPortNo < 1 || comPortNo > kMaxComPort)
        return false;
    QSettings settings = userSettings();
    // A file that could not be read is not written over: what it holds would be lost.
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QObject::tr("cannot keep the port map in %1: %2")
                         .arg(settings.fileName(), settingsProblem(settings.status()));
        return false;
    }
    settings.beginGroup(kSettingsGroup);
    // Keys as a person may have spelled them ("com3") go too, so no older entry wins on reading.
    for (const QString &key : settings.childKeys()) {
        if (comPortOfKey(key) == comPortNo)
            settings.remove(key);
    }
    if (!path.isEmpty())
        settings.setValue(QStringLiteral("COM%1").arg(comPortNo), path);
    settings.endGroup();
    // Writes now instead of at some later time, so the status below tells whether the file really
    // took the change.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QObject::tr("cannot keep the port map in %1: %2")
                         .arg(settings.fileName(), settingsProblem(settings.status()));
        return false;
    }
    if (path.isEmpty())
        m_paths.remove(comPortNo);
    else
        m_paths.insert(comPortNo, path);
    return true;
}

// The user's entry comes before everything else: with COM3 in the map, its path is used even when
// `serialDir` is given. A number below 1 gives an empty result.
ComResolution resolveComPort(int comPortNo, const SerialPortMap &map, const QString &serialDir)
{
    if (comPortNo < 1)
        return {};
    // Whether the device exists is not checked here; describeComPort() does that for its text.
    const QString mapped = map.path(comPortNo);
    if (!mapped.isEmpty())
        return {ComResolution::Source::UserMap, mapped};
    return {serialDir.isEmpty() ? ComResolution::Source::Default : ComResolution::Source::SerialDir,
            serialDevicePath(comPortNo, serialDir)};
}

ComResolution resolveComPort(int comPortNo)
{
    // The map and the environment are read on every call, so callers with many numbers can load
    // the map once and use the other overload.
    return resolveComPort(comPortNo, SerialPortMap::load(), qEnvironmentVariable("KORVI_SERIAL_DIR"));
}

QString describeComPort(int comPortNo)
{
    const ComResolution r = resolveComPort(comPortNo);
    // Nothing to describe when the number led to no path.
    if (r.path.isEmpty())
        return {};
    // Empty when the path leads to no existing file, which is how a missing device is told. A
    // different result means the path runs through a link, and the real device is then named too.
    const QString device = QFileInfo(r.path).canonicalFilePath();
    QString text = QObject::tr("COM%1 → %2 (%3)").arg(comPortNo).arg(r.path, comSourceName(r.source));
    if (device.isEmpty())
        text += QObject::tr(", missing");
    else if (device != r.path)
        text += QObject::tr(", now %1").arg(device);
    return text;
}

QString serialPortsReport(const QList<PresentPort> &ports, const SerialPortMap &map, const QString &serialDir)
{
    QString text = QObject::tr("Serial ports present:\n");
    if (ports.isEmpty())
        text += QObject::tr("  none\n");
    for (const PresentPort &p : ports) {
        text += QStringLiteral("  %1\n").arg(p.systemPath);
        // Empty values get no line. The negative width pads the name on the right to 14
        // characters: "maker:" is followed by 8 spaces, then the space before the value.
        const auto field = [&text](const QString &name, const QString &value) {
            if (!value.isEmpty())
                text += QStringLiteral("    %1 %2\n").arg(name + u':', -14).arg(value);
        };
        field(QObject::tr("stable path"), p.stablePath);
        field(QStringLiteral("description"), p.description);
        field(QStringLiteral("maker"), p.manufacturer);
        field(QObject::tr("serial number"), p.serialNumber);
        // Both ids show as four hex digits with leading zeros, so a vendor id of 0x403 reads 0403.
        if (p.hasIds)
            field(QObject::tr("USB id"), QStringLiteral("%1:%2")
                                                .arg(p.vendorId, 4, 16, QLatin1Char('0'))
                                                .arg(p.productId, 4, 16, QLatin1Char('0')));
        const int com = map.comPortOf(p.mapPath());
        // comPortOf() gives 0 for a port without an entry; the empty text then leaves the line
        // out.
        field(QObject::tr("mapped to"), com > 0 ? QStringLiteral("COM%1").arg(com) : QString());
    }

    text += QObject::tr("\nPort map (%1):\n").arg(SerialPortMap::settingsFile());
    if (map.isEmpty())
        text += QObject::tr("  no entries\n");
    for (auto it = map.entries().cbegin(); it != map.entries().cend(); ++it) {
        // Resolved while the report is made, so each entry shows whether its device is there right
        // now and under which path.
        const QString device = QFileInfo(it.value()).canonicalFilePath();
        text += QObject::tr("  COM%1 -> %2  (%3)\n")
                    .arg(it.key())
                    .arg(it.value(), device.isEmpty() ? QStringLiteral("missing")
                                                      : QObject::tr("present as %1").arg(device));
    }
    // Tells how numbers outside the map are resolved, following the same choice on `serialDir` as
    // resolveComPort().
    text += QObject::tr("\nCOM numbers without an entry: %1\n")
                .arg(serialDir.isEmpty()
                         ? QObject::tr("COM n is /dev/ttyS<n-1>")
                         : QObject::tr("COM n is %1/COM<n> (KORVI_SERIAL_DIR)").arg(serialDir));
    return text;
}

} // namespace korvi
