// Any bytes as a site health baseline file: refused, or read into values in range that are
// written and read back the same, and that the rules can judge with.
#include "health/sitehealth.h"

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
    const std::optional<korvi::SiteBaseline> baseline = korvi::SiteBaseline::fromJson(bytes, &error);
    if (!baseline) {
        check(!error.isEmpty());
        return 0;
    }
    const QByteArray written = baseline->toJson();
    const std::optional<korvi::SiteBaseline> again = korvi::SiteBaseline::fromJson(written, &error);
    check(again && again->toJson() == written);
    for (auto it = baseline->readers.cbegin(); it != baseline->readers.cend(); ++it) {
        check(it.key() >= 1 && it.key() <= 100);
        for (int hour = 0; hour < 24; ++hour)
            if (const auto normal = it->normalReports(hour))
                check(*normal >= 0);
    }
    // A minute of a run judged with it.
    korvi::SiteHealth health;
    health.setBaseline(*baseline);
    korvi::RunStarted start;
    start.time = {0, 1798794000000};
    for (int slot = 1; slot <= 3; ++slot)
        start.devices.append(korvi::RunDevice{slot, baseline->readers.value(slot).reader, 1, QString()});
    health.runStarted(start);
    health.linkChanged({{0, start.time.wallMs + 1}, 1, korvi::LinkState::Connected});
    health.reading({{0, start.time.wallMs + 2}, 1, 1, "2010072910309001", 150, 5});
    health.advanceTo(start.time.wallMs + 16 * 60000);
    health.runStopped({{0, start.time.wallMs + 16 * 60000}});
    return 0;
}
