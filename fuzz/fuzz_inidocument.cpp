// Any bytes as an INI document in any code page: nothing crashes, a key written is read back,
// and the lines the edit did not touch are written back byte for byte.
#include "layout/codepage.h"
#include "layout/inidocument.h"

#include <QString>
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
    if (size < 1)
        return 0;
    static const korvi::CodePage pages[] = {korvi::CodePage::utf8(),
                                            *korvi::CodePage::fromName(QStringLiteral("CP950")),
                                            *korvi::CodePage::fromName(QStringLiteral("CP1252"))};
    const korvi::CodePage &page = pages[data[0] % 3];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    korvi::IniDocument document = korvi::IniDocument::fromBytes(bytes, page);
    check(document.toBytes() == bytes);

    // Reads of whatever the document holds must not crash.
    document.readString(u"KORVI", u"Picture");
    document.readInteger(u"KORVI001", u"Top", 20);

    // A new section at the end leaves everything before it as it was.
    korvi::IniDocument appended = document;
    check(appended.writeString(u"FuzzSection", u"FuzzKey", u"value 許"));
    const QByteArray out = appended.toBytes();
    check(out.startsWith(bytes));
    korvi::IniDocument reread = korvi::IniDocument::fromBytes(out, page);
    const QString expected = page.decode(page.encode(u"value 許"));
    check(reread.readString(u"FuzzSection", u"FuzzKey") == expected);

    // A write into an existing section reads back, and deleting it again is safe.
    if (document.writeString(u"KORVI001", u"Name", u"Door 1")) {
        check(document.readString(u"korvi001", u"NAME") == QStringLiteral("Door 1"));
        document.deleteKey(u"KORVI001", u"Name");
        korvi::IniDocument::fromBytes(document.toBytes(), page);
    }
    return 0;
}
