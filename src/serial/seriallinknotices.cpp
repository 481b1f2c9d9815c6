/*
 * Turns a session's link events into sentences for two callbacks. The run's start supplies the
 * device list, and each later link change looks its slot up there to name the link. One callback
 * hears of failed links, the other gets the advice on permissions, at most once in the object's
 * life.
 */
#include "serial/seriallinknotices.h"

#include "serial/serialports.h"
#include "session/runsession.h"

namespace korvi {

SerialLinkNotices::SerialLinkNotices(Notice failure, Notice notPermitted, QObject *parent)
    : QObject(parent), m_failure(std::move(failure)), m_notPermitted(std::move(notPermitted))
{
}

void SerialLinkNotices::followSession(RunSession &session)
{
    connect(&session, &RunSession::runStarted, this, &SerialLinkNotices::onRunStarted);
    connect(&session, &RunSession::linkChanged, this, &SerialLinkNotices::onLinkChanged);
}

void SerialLinkNotices::onRunStarted(const RunStarted &event)
{
    // Replaced at every start, so names come from the run that is going on.
    m_devices = event.devices;
}

void SerialLinkNotices::onLinkChanged(const LinkChange &event)
{
    const bool failed = event.state == LinkState::PortMissing || event.state == LinkState::PortBusy ||
                        event.state == LinkState::PortError;
    if (!failed)
        return;
    if (m_failure) {
        // The slot number stands in when the device list has no entry for it.
        QString who = tr("slot %1").arg(event.slot);
        for (const RunDevice &d : std::as_const(m_devices)) {
            if (d.slot == event.slot) {
                who = QStringLiteral("%1 (%2)").arg(d.link, d.name);
                break;
            }
        }
        // Missing and busy are tested first, so "not permitted" is said only for a port error.
        QString why = event.state == LinkState::PortMissing ? tr("port missing")
                      : event.state == LinkState::PortBusy  ? tr("port busy")
                      : event.notPermitted                  ? tr("not permitted")
                                                            : tr("port error");
        m_failure(event.device.isEmpty() ? QStringLiteral("%1: %2").arg(who, why)
                                         : QStringLiteral("%1: %2: %3").arg(who, why, event.device));
    }
    if (event.notPermitted && !m_notPermittedTold) {
        // Set even when there is no callback, so notPermittedTold() reports that the case
        // occurred.
        m_notPermittedTold = true;
        if (m_notPermitted)
            m_notPermitted(event.device.isEmpty()
                               ? QString::fromLatin1(kSerialNotPermittedText)
                               : QStringLiteral("%1: %2").arg(event.device,
                                                              QString::fromLatin1(kSerialNotPermittedText)));
    }
}

} // namespace korvi
