/*
 * Checks the translation between device layouts and the INI keys that store them. readLayout turns
 * a document into a picture, a compact device list and two tag lists; writeLayout goes the other
 * way from a table of device pointers indexed by slot, and writeTagList stores one tag list.
 * decodeLink and encodeLink convert the one text that holds either a COM port or a network
 * address. The write tests compare whole files, because keys and sections that do not belong to
 * the layout must survive. Several tests then read the result back, where the slot numbers are not
 * kept.
 */
#include "layout/layoutcodec.h"

#include <QTest>

using namespace korvi;

namespace {

// Fills the address and network port with what decodeLink gives for a COM link, so that a whole
// record can be compared with one that was read. UnitNo is left to the caller.
DeviceRecord comDevice(const QString &name, int port, int top, int left, int type)
{
    DeviceRecord device;
    device.DeviceName = name;
    device.Manner = kMannerCom;
    device.ComPortNo = port;
    device.IPAddress = QStringLiteral("192.168.1.1");
    device.PortNo = kDefaultPort;
    device.SavedTop = top;
    device.SavedLeft = left;
    device.DeviceType = type;
    return device;
}

// Passes COM port 1 because decodeLink sets that for a network link; the fields that differ are
// then overwritten.
DeviceRecord tcpDevice(const QString &name, const QString &address, int port, int top, int left, int type)
{
    DeviceRecord device = comDevice(name, 1, top, left, type);
    device.Manner = kMannerTcp;
    device.IPAddress = address;
    device.PortNo = port;
    return device;
}

// Expects text with plain "\n" breaks, since an existing "\r\n" would become "\r\r\n".
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

} // namespace

// Several tests share their name with the codec function they check, which is why those calls are
// written with korvi:: in front; the plain name would find the member.
class TestLayoutCodec : public QObject
{
    Q_OBJECT

private slots:
    void names();
    void decodeLink_data();
    void decodeLink();
    void encodeLink_data();
    void encodeLink();
    void readLayoutFromAFileWithGaps();
    void writeLayoutTouchesOnlyItsKeys();
    void writeLayoutDeletesPictureAndEmptySlots();
    void writeTagList();
    void tagListWithMoreThanAHundredEntries();
    void textsCannotAddKeys();
    void oddNamesSurviveSaveAndLoad();
};

// The numbers are padded to three digits for devices and to two for tags. The width is a minimum,
// so tag 100 becomes "100" and is not cut.
void TestLayoutCodec::names()
{
    QCOMPARE(deviceSectionName(1), QStringLiteral("KORVI001"));
    QCOMPARE(deviceSectionName(42), QStringLiteral("KORVI042"));
    QCOMPARE(deviceSectionName(100), QStringLiteral("KORVI100"));
    QCOMPARE(tagKeyName(1), QStringLiteral("01"));
    QCOMPARE(tagKeyName(99), QStringLiteral("99"));
    QCOMPARE(tagKeyName(100), QStringLiteral("100"));
    QCOMPARE(tagKeyName(102), QStringLiteral("102"));
    QCOMPARE(tagSectionName(1), QStringLiteral("TAG01"));
    QCOMPARE(tagSectionName(2), QStringLiteral("TAG02"));
}

void TestLayoutCodec::decodeLink_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("manner");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("comPort");

    QTest::newRow("COM port") << "7" << kMannerCom << "192.168.1.1" << kDefaultPort << 7;
    QTest::newRow("COM port with blanks") << " 12 " << kMannerCom << "192.168.1.1" << kDefaultPort << 12;
    QTest::newRow("not a number") << "abc" << kMannerCom << "192.168.1.1" << kDefaultPort << 1;
    // Unlike IniDocument::readInteger, the link accepts decimal only, so "0x10" falls back to COM
    // port 1 and not 16.
    QTest::newRow("hexadecimal is not decimal") << "0x10" << kMannerCom << "192.168.1.1" << kDefaultPort << 1;
    // Too large for an int, so it is treated like text that is no number.
    QTest::newRow("out of range") << "99999999999" << kMannerCom << "192.168.1.1" << kDefaultPort << 1;
    QTest::newRow("TCP") << "192.168.1.20:4001" << kMannerTcp << "192.168.1.20" << 4001 << 1;
    QTest::newRow("TCP port with blank") << "10.0.0.1: 4001" << kMannerTcp << "10.0.0.1" << 4001 << 1;
    QTest::newRow("no port") << "192.168.1.20:" << kMannerTcp << "192.168.1.20" << kDefaultPort << 1;
    QTest::newRow("port not a number")
        << "192.168.1.20:x" << kMannerTcp << "192.168.1.20" << kDefaultPort << 1;
    // The colon alone decides, so this is still a TCP link, with an empty address and the default
    // port.
    QTest::newRow("lone colon") << ":" << kMannerTcp << "" << kDefaultPort << 1;
    QTest::newRow("colon then text") << ":x" << kMannerTcp << "" << kDefaultPort << 1;
    // Everything behind the first colon is the port text. "80:90" is not a number, so the default
    // port is used instead of 80.
    QTest::newRow("first colon splits") << "host:80:90" << kMannerTcp << "host" << kDefaultPort << 1;
}

void TestLayoutCodec::decodeLink()
{
    QFETCH(QString, value);
    QFETCH(int, manner);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(int, comPort);
    DeviceRecord device;
    // Every field starts with a value that no row expects, so a field that decodeLink fails to set
    // shows up.
    device.Manner = 99;
    device.PortNo = 99;
    device.ComPortNo = 99;
    device.IPAddress = QStringLiteral("old");
    korvi::decodeLink(value, device);
    QCOMPARE(device.Manner, manner);
    QCOMPARE(device.IPAddress, address);
    QCOMPARE(device.PortNo, port);
    QCOMPARE(device.ComPortNo, comPort);
}

void TestLayoutCodec::encodeLink_data()
{
    QTest::addColumn<int>("manner");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("comPort");
    QTest::addColumn<QString>("value");

    QTest::newRow("COM") << kMannerCom << "10.1.1.1" << 4001 << 3 << "3";
    QTest::newRow("TCP") << kMannerTcp << "192.168.1.101" << 5001 << 3 << "192.168.1.101:5001";
    // A manner that is neither of the two constants is written in the address:port form and not as
    // a COM port.
    QTest::newRow("other manner is TCP") << 0 << "host" << 80 << 3 << "host:80";
}

void TestLayoutCodec::encodeLink()
{
    QFETCH(int, manner);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(int, comPort);
    QFETCH(QString, value);
    DeviceRecord device;
    device.Manner = manner;
    device.IPAddress = address;
    device.PortNo = port;
    device.ComPortNo = comPort;
    QCOMPARE(korvi::encodeLink(device), value);

    // Compares only what the text carries: "3" cannot bring back the address 10.1.1.1. Manner is
    // left out, because 0 is written like TCP and so would not come back as 0.
    DeviceRecord back;
    korvi::decodeLink(value, back);
    if (manner == kMannerCom) {
        QCOMPARE(back.ComPortNo, comPort);
    } else {
        QCOMPARE(back.IPAddress, address);
        QCOMPARE(back.PortNo, port);
    }
}

void TestLayoutCodec::readLayoutFromAFileWithGaps()
{
    // Slots 1 to 100 count, so KORVI000 and KORVI101 are ignored. KORVI002 has an empty link and
    // KORVI004 has no name, and both are skipped. That leaves Door, Hall and Odd.
    const IniDocument document = IniDocument::fromBytes(crlf("[KORVI]\n"
                                                             "Picture=plan.jpg\n"
                                                             "[KORVI000]\n"
                                                             "Name=Zero\n"
                                                             "Communication=1\n"
                                                             "[KORVI001]\n"
                                                             "Name=Door\n"
                                                             "Communication=3\n"
                                                             "Top=50\n"
                                                             "Left=60\n"
                                                             "Type=2\n"
                                                             "[KORVI002]\n"
                                                             "Name=No link\n"
                                                             "Communication=\n"
                                                             "Top=1\nLeft=1\nType=1\n"
                                                             "[KORVI003]\n"
                                                             "name=Hall\n"
                                                             "COMMUNICATION=10.0.0.5:4001\n"
                                                             "Type=3\n"
                                                             "[KORVI004]\n"
                                                             "Communication=5\n"
                                                             "[KORVI005]\n"
                                                             "Name=Odd\n"
                                                             "Communication=x\n"
                                                             "Type=abc\n"
                                                             "Left=0x1E\n"
                                                             "Top=-4\n"
                                                             "[KORVI101]\n"
                                                             "Name=Beyond\n"
                                                             "Communication=2\n"
                                                             "[TAG01]\n"
                                                             "00=zero\n"
                                                             "01=A\n"
                                                             "02=\n"
                                                             "03=B\n"
                                                             "101=C\n"
                                                             "[TAG02]\n"
                                                             "100=Z\n"));
    const LayoutContent content = readLayout(document);
    QCOMPARE(content.picture, QStringLiteral("plan.jpg"));
    // Keys 00 and 101 are out of range and the empty 02 is skipped, so B moves up to second place.
    // Key 100 is the last one read.
    QCOMPARE(content.tags1, QStringList({"A", "B"}));
    QCOMPARE(content.tags2, QStringList({"Z"}));
    QCOMPARE(content.devices.size(), 3);

    DeviceRecord door = comDevice(QStringLiteral("Door"), 3, 50, 60, 2);
    door.UnitNo = 1;
    QCOMPARE(content.devices[0], door);
    // KORVI003 stores no Top or Left, and the record is expected with 20 and 40. UnitNo is the
    // position in the list, so slot 3 becomes unit 2.
    DeviceRecord hall = tcpDevice(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"), 4001, 20, 40, 3);
    hall.UnitNo = 2;
    QCOMPARE(content.devices[1], hall);
    // The unreadable link gives COM port 1 and the unreadable type gives 1. Left is 0x1E, which is
    // 30, and a negative Top is kept.
    DeviceRecord odd = comDevice(QStringLiteral("Odd"), 1, -4, 30, 1);
    odd.UnitNo = 3;
    QCOMPARE(content.devices[2], odd);

    const LayoutContent empty = readLayout(IniDocument());
    QVERIFY(empty.picture.isEmpty() && empty.devices.isEmpty() && empty.tags1.isEmpty() &&
            empty.tags2.isEmpty());
}

// The file mixes layout keys with others: Owner, Extra, Note, the tags and KORVI101 must come
// through unchanged.
void TestLayoutCodec::writeLayoutTouchesOnlyItsKeys()
{
    IniDocument document = IniDocument::fromBytes(crlf("; layout\n"
                                                       "[KORVI]\n"
                                                       "Picture=old.jpg\n"
                                                       "Owner=me\n"
                                                       "[KORVI001]\n"
                                                       "name = Old\n"
                                                       "Extra=keep\n"
                                                       "[KORVI002]\n"
                                                       "Name=Gone\n"
                                                       "Communication=4\n"
                                                       "Top=1\n"
                                                       "Left=2\n"
                                                       "Type=1\n"
                                                       "Note=keep\n"
                                                       "[TAG01]\n"
                                                       "01=A\n"
                                                       "[KORVI101]\n"
                                                       "Name=Beyond\n"));
    const DeviceRecord door = comDevice(QStringLiteral("Door"), 3, 50, 60, 3);
    const DeviceRecord hall = tcpDevice(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"), 4001, 7, 8, 2);
    // The empty braces set every slot to null, which means "no device". The table holds plain
    // pointers, so door and hall must outlive the writeLayout calls.
    std::array<const DeviceRecord *, kSlotTableSize> table{};
    table[0] = &hall; // never a device
    table[1] = &door;
    table[3] = &hall;
    writeLayout(document, QStringLiteral("plan.jpg"), table);

    // In slot 1 "name = " keeps its spelling and the missing keys follow behind Extra. Slot 2 is
    // null, so its five layout keys go while the header and Note stay. Slot 3 has no section yet
    // and is added at the end of the file.
    const QByteArray expected = crlf("; layout\n"
                                     "[KORVI]\n"
                                     "Picture=plan.jpg\n"
                                     "Owner=me\n"
                                     "[KORVI001]\n"
                                     "name = Door\n"
                                     "Extra=keep\n"
                                     "Communication=3\n"
                                     "Top=50\n"
                                     "Left=60\n"
                                     "Type=3\n"
                                     "[KORVI002]\n"
                                     "Note=keep\n"
                                     "[TAG01]\n"
                                     "01=A\n"
                                     "[KORVI101]\n"
                                     "Name=Beyond\n"
                                     "[KORVI003]\n"
                                     "Name=Hall\n"
                                     "Communication=10.0.0.5:4001\n"
                                     "Top=7\n"
                                     "Left=8\n"
                                     "Type=2\n");
    QCOMPARE(document.toBytes(), expected);

    // Writing the same table again changes nothing; loading compacts the slots.
    writeLayout(document, QStringLiteral("plan.jpg"), table);
    QCOMPARE(document.toBytes(), expected);
    const LayoutContent content = readLayout(document);
    // Hall was written to slot 3 but comes back as the second device with UnitNo 2. Saving by
    // UnitNo would therefore move it to another slot.
    QCOMPARE(content.devices.size(), 2);
    QCOMPARE(content.devices[0].DeviceType, 3);
    QCOMPARE(content.devices[1].DeviceName, QStringLiteral("Hall"));
    QCOMPARE(content.devices[1].UnitNo, 2);
    QCOMPARE(content.devices[1].SavedLeft, 8);
    QCOMPARE(content.tags1, QStringList{"A"});
}

void TestLayoutCodec::writeLayoutDeletesPictureAndEmptySlots()
{
    IniDocument document = IniDocument::fromBytes(crlf("[KORVI]\n"
                                                       "Picture=old.jpg\n"
                                                       "[KORVI001]\n"
                                                       "Name=A\n"
                                                       "Communication=1\n"));
    // An empty picture name deletes the key instead of writing "Picture=". The section headers
    // remain even with no keys left.
    writeLayout(document, QString(), {});
    QCOMPARE(document.toBytes(), crlf("[KORVI]\n[KORVI001]\n"));

    // Nothing is created for what is absent: there is no [KORVI] section without a picture and no
    // section for the 99 empty slots. Slot 100 is the highest one that readLayout reads.
    IniDocument fresh;
    const DeviceRecord device = comDevice(QStringLiteral("A"), 2, 20, 20, 1);
    std::array<const DeviceRecord *, kSlotTableSize> table{};
    table[100] = &device;
    writeLayout(fresh, QString(), table);
    QCOMPARE(fresh.toBytes(), crlf("[KORVI100]\nName=A\nCommunication=2\nTop=20\nLeft=20\nType=1\n"));
}

// Entries are stored by position, starting at key 01, and only in the section of the chosen list.
void TestLayoutCodec::writeTagList()
{
    const QByteArray before = crlf("[TAG01]\n01=a\n02=b\n\n[TAG02]\n01=x\n02=y\n");
    IniDocument document = IniDocument::fromBytes(before);
    // The empty entry is written as "02=" so that d keeps its position 03. Reading skips it, and
    // the list comes back as c and d.
    QVERIFY(korvi::writeTagList(document, 1, {"c", "", "d"}));
    QCOMPARE(document.toBytes(), crlf("[TAG01]\n01=c\n02=\n03=d\n\n[TAG02]\n01=x\n02=y\n"));
    QCOMPARE(readLayout(document).tags1, QStringList({"c", "d"}));

    // An empty list removes the old keys and leaves the header, and the other list is not touched.
    QVERIFY(korvi::writeTagList(document, 2, {}));
    QCOMPARE(document.toBytes(), crlf("[TAG01]\n01=c\n02=\n03=d\n\n[TAG02]\n"));

    // List numbers other than 1 and 2 are refused before anything is created.
    QVERIFY(!korvi::writeTagList(document, 3, {"z"}));
    QVERIFY(!document.hasSection(u"TAG03"));

    IniDocument fresh;
    // The digits are stored as text; as a 32-bit integer this entry would overflow.
    QVERIFY(korvi::writeTagList(fresh, 2, {"2010072910309002"}));
    QCOMPARE(fresh.toBytes(), crlf("[TAG02]\n01=2010072910309002\n"));
}

// Writing and reading have different limits: all 102 entries are stored, but readLayout returns
// the first 100.
void TestLayoutCodec::tagListWithMoreThanAHundredEntries()
{
    // Key 101 lies within the new list and is overwritten. Key 103 lies behind its end and keeps
    // its old value.
    IniDocument document =
        IniDocument::fromBytes(crlf("[TAG01]\n01=old\n101=older\n103=oldest\n[TAG02]\n01=x\n"));
    QStringList entries;
    for (int i = 1; i <= 102; ++i)
        entries << QStringLiteral("T%1").arg(i);
    QVERIFY(korvi::writeTagList(document, 1, entries));

    // Entry i is at index i - 1. The key names pass from two digits to three at 100, so this also
    // checks that 99, 100 and 101 are all found.
    for (int i = 1; i <= 102; ++i)
        QCOMPARE(document.readString(u"TAG01", tagKeyName(i)), entries[i - 1]);
    QCOMPARE(document.readString(u"TAG01", u"103"), QStringLiteral("oldest"));
    const LayoutContent content = readLayout(document);
    QCOMPARE(content.tags1, entries.first(100));
    QCOMPARE(content.tags2, QStringList{"x"});
    // The many new lines must go into TAG01 and not behind the section that follows it.
    QVERIFY(document.toBytes().endsWith(crlf("[TAG02]\n01=x\n")));
}

// Tag, device name and picture each contain line breaks followed by text that looks like a header
// or key. Stored as blanks, the breaks cannot start a new line.
void TestLayoutCodec::textsCannotAddKeys()
{
    IniDocument document;
    QVERIFY(korvi::writeTagList(document, 1, {"A\r\n[KORVI001]\r\nName=X\nCommunication=1"}));
    DeviceRecord device = comDevice(QStringLiteral("B\nType=7"), 1, 20, 20, 1);
    std::array<const DeviceRecord *, kSlotTableSize> table{};
    table[2] = &device;
    writeLayout(document, QStringLiteral("p.jpg\r\nPicture=evil.jpg"), table);

    // Goes through the bytes and a new parse, because extra keys would only appear once the text
    // is split into lines again.
    const LayoutContent content = readLayout(IniDocument::fromBytes(document.toBytes()));
    QCOMPARE(content.picture, QStringLiteral("p.jpg  Picture=evil.jpg"));
    // CR and LF each become one blank, so CR LF leaves two and the single LF before Communication
    // leaves one.
    QCOMPARE(content.tags1, QStringList{"A  [KORVI001]  Name=X Communication=1"});
    // Only the device in slot 2 is there; the tag text has not produced a KORVI001 section.
    QCOMPARE(content.devices.size(), 1);
    QCOMPARE(content.devices[0].DeviceName, QStringLiteral("B Type=7"));
    // "Type=7" stayed part of the name, so the type is still the 1 set by the record.
    QCOMPARE(content.devices[0].DeviceType, 1);
}

void TestLayoutCodec::oddNamesSurviveSaveAndLoad()
{
    // Names that reading would trim to nothing or unquote: each device must still be there
    // after a save and a load, under the name it had.
    const QStringList names{QString(3, QChar(0)), QStringLiteral(" Door "), QStringLiteral("\"Hall\""),
                            QStringLiteral("\t")};
    QList<DeviceRecord> devices;
    for (const QString &name : names)
        devices.append(comDevice(name, 1, 20, 20, 1));
    std::array<const DeviceRecord *, kSlotTableSize> table{};
    // Pointers are taken only once the list is complete, because append may move its elements. The
    // index is shifted by one since slot 0 is not written.
    for (qsizetype i = 0; i < devices.size(); ++i)
        table[size_t(i) + 1] = &devices[i];
    IniDocument document;
    writeLayout(document, QStringLiteral(" plan.jpg"), table);
    const LayoutContent content = readLayout(IniDocument::fromBytes(document.toBytes()));
    QCOMPARE(content.picture, QStringLiteral(" plan.jpg"));
    // A name that came back empty would make readLayout skip its device, so the count shows that
    // none was lost.
    QCOMPARE(content.devices.size(), names.size());
    // The three NULs are stored as three blanks, so this name is checked apart from the others,
    // which must return exactly as they were.
    QCOMPARE(content.devices[0].DeviceName, QStringLiteral("   "));
    for (qsizetype i = 1; i < names.size(); ++i)
        QCOMPARE(content.devices[i].DeviceName, names[i]);
}

// Runs the slots without a GUI application; the moc output has to be included below because the
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestLayoutCodec)
#include "tst_layoutcodec.moc"
