/*
 * Turns a link state into a static string that callers must not free.
 */
#include "monitor/runevents.h"

namespace korvi {

const char *linkStateName(LinkState state)
{
    switch (state) {
    case LinkState::Connecting:
        return "connecting";
    case LinkState::Connected:
        return "connected";
    case LinkState::Refused:
        return "refused";
    case LinkState::Closed:
        return "closed";
    case LinkState::PortMissing:
        return "port-missing";
    case LinkState::PortBusy:
        return "port-busy";
    case LinkState::PortError:
        return "port-error";
    }
    // With no default label, compilers can warn about a state missing from the switch.
    return "unknown";
}

} // namespace korvi
