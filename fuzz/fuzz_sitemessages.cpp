// Any bytes as a reader state, a site layout, a run or a status from the broker: refused, or
// read into values in range that encode and read back the same.
#include "monitor/colourscale.h"
#include "mqtt/healthtopics.h"
#include "mqtt/sitemessages.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const std::optional<korvi::ReaderState> state = korvi::parseReaderState(bytes, 3, &error)) {
        check(state->slot == 3);
        // The quick reader reads what it takes as the Qt reader does.
        const std::optional<korvi::ReaderState> reference = korvi::parseReaderStateWithQtJson(bytes, 3, &error);
        check(reference && *reference == *state);
        for (const korvi::BoxReport &box : state->boxes) {
            if (box.state == korvi::BoxState::Band)
                check(box.value >= 0 && box.value <= 255 && box.band == korvi::signalBandIndex(box.value) + 1);
        }
        const std::optional<korvi::ReaderState> again =
            korvi::parseReaderState(korvi::encodeReaderState(*state), 3, &error);
        check(again && again->boxes == state->boxes && again->link == state->link);
    }
    if (const std::optional<korvi::SiteLayout> layout = korvi::parseLayout(bytes, &error)) {
        check(layout->devices.size() <= korvi::kMaxSlot);
        int previous = 0;
        for (const korvi::SiteDevice &d : layout->devices) {
            check(d.slot > previous && korvi::isValidSlot(d.slot));
            previous = d.slot;
        }
        const std::optional<korvi::SiteLayout> again = korvi::parseLayout(korvi::encodeLayout(*layout), &error);
        check(again && again->devices.size() == layout->devices.size());
        korvi::deviceRecordsOf(*layout);
    }
    korvi::parseRun(bytes, &error);
    if (const std::optional<korvi::SiteStatus> status = korvi::parseSiteStatus(bytes, &error)) {
        check(status->publisher.isEmpty() || status->publisher.size() == 32);
        check(korvi::parseStatus(bytes, &error) == std::optional<bool>(status->online));
        // What a publisher would send of it reads back the same.
        check(korvi::parseSiteStatus(korvi::encodeStatus(*status), &error) == status);
    }
    // Site health's open alerts, as the site list reads them.
    if (const auto alerts = korvi::parsePublishedAlerts(bytes, &error)) {
        check(alerts->size() <= korvi::kMaxPublishedAlerts);
        for (const korvi::PublishedAlert &a : *alerts)
            check(a.slot >= 1 && a.slot <= 100 && !a.kind.isEmpty());
    }
    return 0;
}
