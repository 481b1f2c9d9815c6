// Any bytes as a watched site's plan and as its status heartbeat: the plan's header is read
// (format and size) and, when it passes, the plan is decoded, never beyond the size the header
// gave; a heartbeat gives a time or nothing, and the site's clock takes any time.
#include "mqtt/sitewatch.h"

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
    const korvi::PlanHeader header = korvi::readPlanHeader(bytes);
    if (header.problem.isEmpty()) {
        check(header.size.isValid() && header.size.width() <= korvi::SiteWatch::kMaxPlanSize.width() &&
              qint64(header.size.width()) * header.size.height() <=
                  qint64(korvi::SiteWatch::kMaxPlanSize.width()) * korvi::SiteWatch::kMaxPlanSize.height());
        // Large claims are the watch's to decode on its thread; here only what a run can afford.
        if (qint64(header.size.width()) * header.size.height() <= 4096 * 4096) {
            QString error;
            const QImage picture = korvi::decodePlan(bytes, header.format, &error);
            check(picture.isNull() || (picture.width() <= header.size.width() && picture.height() <= header.size.height()));
        }
    }
    if (const std::optional<qint64> time = korvi::statusHeartbeatTime(bytes)) {
        korvi::SiteClock clock;
        clock.sample(*time, 1767225600000);
        check(clock.offsetMs() == 1767225600000 - *time);
    }
    return 0;
}
