// Any bytes as a layout file: at most 100 devices, in slots 1..n without gaps, fields in range.
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"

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
    const korvi::IniDocument document = korvi::IniDocument::fromBytes(bytes);
    const korvi::LayoutContent layout = korvi::readLayout(document);
    check(layout.devices.size() <= korvi::kMaxSlot);
    check(layout.tags1.size() <= korvi::kMaxTagEntries && layout.tags2.size() <= korvi::kMaxTagEntries);
    for (qsizetype i = 0; i < layout.devices.size(); ++i) {
        const korvi::DeviceRecord &d = layout.devices[i];
        check(d.UnitNo == i + 1);
        check(!d.DeviceName.isEmpty());
        check(d.Manner == korvi::kMannerCom || d.Manner == korvi::kMannerTcp);
    }
    // Writing what was read back into the document must work on any input.
    korvi::IniDocument copy = document;
    std::array<const korvi::DeviceRecord *, korvi::kSlotTableSize> table{};
    for (qsizetype i = 0; i < layout.devices.size(); ++i)
        table[i + 1] = &layout.devices[i];
    korvi::writeLayout(copy, layout.picture, table);
    const korvi::LayoutContent again = korvi::readLayout(korvi::IniDocument::fromBytes(copy.toBytes()));
    check(again.devices.size() == layout.devices.size());
    return 0;
}
