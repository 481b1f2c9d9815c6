// Any bytes as a layout's zones: every zone read has three or more corners and a requirement in
// range, and writing what was read, then reading it again, gives the same zones.
#include "layout/inidocument.h"
#include "survey/zones.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRequirement(const korvi::ZoneRequirement &r)
{
    check(r.band >= 1 && r.band <= 8);
    check(r.share > 0 && r.share <= 100);
    check(r.readers >= 1 && r.readers <= 100);
    check(!r.positioningP90 || *r.positioningP90 > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    korvi::IniDocument document = korvi::IniDocument::fromBytes(bytes);
    korvi::ZoneSet zones = korvi::readZones(document);
    checkRequirement(zones.defaults);
    for (const korvi::Zone &z : zones.zones) {
        check(z.corners.size() >= 3 && z.key >= 1 && z.key <= korvi::kMaxZones);
        if (z.requirement)
            checkRequirement(*z.requirement);
    }
    korvi::ZoneSet written = zones;
    if (korvi::writeZones(document, written)) {
        const korvi::ZoneSet again = korvi::readZones(korvi::IniDocument::fromBytes(document.toBytes()));
        check(again.zones.size() == zones.zones.size());
        for (qsizetype i = 0; i < zones.zones.size(); ++i)
            check(again.zones[i].corners == zones.zones[i].corners);
    }
    return 0;
}
