#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace korvi {

// A layout names a serial reader by its COM number 1..32, as layouts made on Windows do. On
// Linux a COM number is found, in this order:
//   1. the user's port map (kept in the user's settings, not in the layout), which names the
//      device by its stable /dev/serial/by-id path where it has one, so that a replugged
//      adapter keeps its COM number when the system gives it another ttyUSB number;
//   2. the folder named by KORVI_SERIAL_DIR, holding links COM1, COM2, ... (for scripts and
//      the reader simulator);
//   3. /dev/ttyS<n-1>.

inline constexpr int kMaxComPort = 32;

// Said once when a serial device exists but this user may not open it.
inline const char kSerialNotPermittedText[] = "port busy or not permitted: add yourself to the dialout group";

// Folder of the system's stable names of serial devices: /dev/serial/by-id, or the folder named
// by KORVI_SERIAL_BY_ID (tests, and systems that keep such links elsewhere).
QString serialByIdDir();

// A serial port present on this machine now.
struct PresentPort
{
    QString systemPath;  // /dev/ttyUSB0
    QString stablePath;  // /dev/serial/by-id/usb-...; empty when the device has none
    QString description; // as the system names the device
    QString manufacturer;
    QString serialNumber;
    bool hasIds = false; // vendorId and productId are known (USB devices)
    quint16 vendorId = 0;
    quint16 productId = 0;

    // The path a map keeps for this port: the stable one where there is one.
    QString mapPath() const { return stablePath.isEmpty() ? systemPath : stablePath; }
};

// Every serial port the system lists now, plus every device a link in the by-id folder leads
// to, sorted by system path.
QList<PresentPort> presentSerialPorts();

// The user's map of COM numbers to device paths.
class SerialPortMap
{
public:
    // The map as the user's settings hold it now. Entries outside COM1..COM32 and paths that
    // are not absolute are left out.
    static SerialPortMap load();
    // Where the settings are kept (for messages and the README).
    static QString settingsFile();

    // Path mapped to `comPortNo`, or empty.
    QString path(int comPortNo) const { return m_paths.value(comPortNo); }
    // COM number mapped to `path`, or 0.
    int comPortOf(const QString &path) const;
    bool isEmpty() const { return m_paths.isEmpty(); }
    const QMap<int, QString> &entries() const { return m_paths; }

    // Changes one entry in the user's settings at once, leaving every other entry (also one
    // another window changed since this map was loaded) as it is there. An empty path removes
    // the entry. False, with `error` set, when the settings could not be written.
    bool store(int comPortNo, const QString &path, QString *error = nullptr);

private:
    QMap<int, QString> m_paths;
};

// Where COM n leads, and by which rule.
struct ComResolution
{
    enum class Source { None, UserMap, SerialDir, Default };
    Source source = Source::None;
    QString path; // the path to open; empty for a COM number below 1
};

// How a resolution came about, for people: "port map", "KORVI_SERIAL_DIR", "default".
QString comSourceName(ComResolution::Source source);

ComResolution resolveComPort(int comPortNo, const SerialPortMap &map, const QString &serialDir);
// The same with the user's map and KORVI_SERIAL_DIR as they are now.
ComResolution resolveComPort(int comPortNo);

// Where COM n leads now, for a tooltip: "COM3 → /dev/serial/by-id/usb-… (port map), now
// /dev/ttyUSB1", with "missing" for a device that is not there.
QString describeComPort(int comPortNo);

// The present ports and the user's map as text, for --list-ports.
QString serialPortsReport(const QList<PresentPort> &ports, const SerialPortMap &map,
                          const QString &serialDir);

} // namespace korvi
