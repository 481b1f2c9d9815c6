#pragma once

#include "monitor/runevents.h"

#include <QObject>
#include <functional>

namespace korvi {

class RunSession;

// Words for people about the serial links of runs, from the runs' events:
//  - every serial link that could not be opened, with the COM number, the device path tried and
//    why ("COM3 (Hall): port missing: /dev/serial/by-id/usb-..."), once per link and run;
//  - the way out for a device the user may not open (kSerialNotPermittedText), once for as long
//    as this object lives, however many ports and runs meet it.
class SerialLinkNotices : public QObject
{
    Q_OBJECT
public:
    using Notice = std::function<void(const QString &text)>;

    // `failure` hears each failed link (may be empty); `notPermitted` the way out, once.
    SerialLinkNotices(Notice failure, Notice notPermitted, QObject *parent = nullptr);

    // Listens to every run of `session` from now on; the session must outlive this.
    void followSession(RunSession &session);

    bool notPermittedTold() const { return m_notPermittedTold; }

private:
    void onRunStarted(const RunStarted &event);
    void onLinkChanged(const LinkChange &event);

    Notice m_failure;
    Notice m_notPermitted;
    QList<RunDevice> m_devices;
    bool m_notPermittedTold = false;
};

} // namespace korvi
