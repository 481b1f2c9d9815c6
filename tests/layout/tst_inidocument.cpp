/*
 * Checks how INI text is parsed, edited and saved, and how its bytes are converted by code page.
 * Byte arrays go in through IniDocument::fromBytes or load, are queried or edited by section and
 * key, and come out through toBytes or save, where they are compared byte for byte. That
 * comparison carries most of the tests: an edit may change its own line and nothing else. Each
 * test builds its own document, so the tests share no document state, and the one that changes an
 * environment variable puts it back. The *_data slots supply rows to the slot of the same name.
 */
#include "layout/codepage.h"
#include "layout/inidocument.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using korvi::CodePage;
using korvi::IniDocument;

namespace {

// Lets a test name a code page without handling the empty result. A page that CodePage::fromName
// does not know ends the whole run, not just one test.
CodePage codePage(const char *name)
{
    const std::optional<CodePage> page = CodePage::fromName(QString::fromLatin1(name));
    // qFatal does not return, so the dereference below is reached only with a page present.
    if (!page)
        qFatal("code page %s is not available", name);
    return *page;
}

// Replaces any existing content, since WriteOnly truncates. The result is true only if the file
// opened and write() accepted every byte; the QFile destructor then closes and flushes it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both give an empty array, so callers compare
// against non-empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Applies "w|section|key|value" and "d|section|key" in order.
void apply(IniDocument &document, const QStringList &operations)
{
    for (const QString &operation : operations) {
        // The value may itself hold '|', so everything from the fourth part on is joined again:
        // "w|S|k|a|b" writes "a|b". "w|S|k|" splits into four parts with an empty last one and
        // writes an empty value.
        const QStringList parts = operation.split(u'|');
        // Any first part other than "w" means delete. A failing QVERIFY records the failure and
        // leaves only this helper, not the test that called it.
        if (parts[0] == u"w")
            QVERIFY(document.writeString(parts[1], parts[2], parts.mid(3).join(u'|')));
        else
            document.deleteKey(parts[1], parts[2]);
    }
}

} // namespace

// Qt Test runs the private slots in the order declared here, and calls a slot once per row if a
// slot with the same name plus _data exists.
class TestIniDocument : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void write_data();
    void write();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void invalidNamesAreNotWritten();
    void big5NamesAndBytes();
    void codePageNames_data();
    void codePageNames();
    void codePageConversionNeverFails();
    void codePageFromEnvironment();
    void loadAndSave();
    void failedSaveKeepsTheOldFile();
    void failedSaveIntoReadOnlyFolder();
    void unreadableFileIsNeverReplaced();
    void largeDocuments();
    void editsMatchAFreshParse();
};

// Each row is a whole file, the names to look up and the text that must come back.
void TestIniDocument::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Must stay equal to the default that readString() passes, because rows expecting it mean "not
    // found".
    const QString def = QStringLiteral("DEF");
    QTest::newRow("names in other letter case") << QByteArray("[Korvi001]\r\nNAME=Door\r\n") << "KORVI001"
                                                << "name"
                                                << "Door";
    // The header holds a capital A with diaeresis and the lookup the small one, so matching has to
    // fold Unicode text, not only ASCII letters.
    QTest::newRow("non-ASCII letter case")
        << QByteArray("[\xc3\x84rea]\nk=1\n") << QString::fromUtf8("\xc3\xa4REA") << "k"
        << "1";
    // Blanks and tabs are trimmed around the section name, key and value, while the two blanks
    // inside "v  v" stay.
    QTest::newRow("blanks around names and value") << QByteArray("  [ S ]  \n \t k \t=  v  v \t\n") << "S"
                                                   << "k"
                                                   << "v  v";
    // Trimming comes first, then one matching pair of quotes is removed. The blanks inside the
    // quotes therefore survive.
    QTest::newRow("double quotes") << QByteArray("[S]\nk= \" v \" \n") << "S"
                                   << "k"
                                   << " v ";
    QTest::newRow("single quotes") << QByteArray("[S]\nk='v'\n") << "S"
                                   << "k"
                                   << "v";
    QTest::newRow("quotes that do not match") << QByteArray("[S]\nk=\"v'\n") << "S"
                                              << "k"
                                              << "\"v'";
    // One character cannot be both the opening and the closing quote, so it is returned as it
    // stands.
    QTest::newRow("a lone quote") << QByteArray("[S]\nk=\"\n") << "S"
                                  << "k"
                                  << "\"";
    QTest::newRow("empty quotes") << QByteArray("[S]\nk=\"\"\n") << "S"
                                  << "k"
                                  << "";
    // The default stands for a missing key only. A key that is present with nothing after '='
    // reads as empty text.
    QTest::newRow("empty value is not the default") << QByteArray("[S]\nk=\n") << "S"
                                                    << "k"
                                                    << "";
    QTest::newRow("missing key") << QByteArray("[S]\nj=1\n") << "S"
                                 << "k" << def;
    QTest::newRow("missing section") << QByteArray("[T]\nk=1\n") << "S"
                                     << "k" << def;
    // The bare "k" line already claims the name. It comes first, so it hides k=2, and having no
    // value it yields the default.
    QTest::newRow("key line without equals") << QByteArray("[S]\nk\nk=2\n") << "S"
                                             << "k" << def;
    QTest::newRow("first of repeated keys") << QByteArray("[S]\nk=1\nK=2\n") << "S"
                                            << "k"
                                            << "1";
    // Only the first section of a name is searched. It holds just j, so the k=2 under the later
    // [s] is not found.
    QTest::newRow("first of repeated sections") << QByteArray("[S]\nj=1\n[T]\nk=3\n[s]\nk=2\n") << "S"
                                                << "k" << def;
    QTest::newRow("value holding equals and semicolon") << QByteArray("[S]\nk=a=b;c\n") << "S"
                                                        << "k"
                                                        << "a=b;c";
    // Lines ahead of the first header belong to no section and cannot be reached through S.
    QTest::newRow("key before any section") << QByteArray("k=1\n[S]\nj=2\n") << "S"
                                            << "k" << def;
    QTest::newRow("comment line") << QByteArray("[S]\n ;k=1\nk=2\n") << "S"
                                  << "k"
                                  << "2";
    QTest::newRow("comment after header") << QByteArray("[S] ; note\nk=1\n") << "S"
                                          << "k"
                                          << "1";
    // The name ends at the last ']' of the line, so "[a]b]" gives "a]b".
    QTest::newRow("name up to the last bracket") << QByteArray("[a]b]\nk=1\n") << "a]b"
                                                 << "k"
                                                 << "1";
    // Without a closing bracket the line is no header. S stays the current section and k=1 is
    // still found in it.
    QTest::newRow("open bracket only is a key line") << QByteArray("[S]\n[T\nk=1\n") << "S"
                                                     << "k"
                                                     << "1";
    // The mark has to be skipped before the first line is examined, or "[S]" would not be seen as
    // a header.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[S]\nk=1\n") << "S"
                                     << "k"
                                     << "1";
    QTest::newRow("CR line breaks") << QByteArray("[S]\rk=1\rj=2") << "S"
                                    << "j"
                                    << "2";
    QTest::newRow("no line break at the end") << QByteArray("[S]\r\nk=1") << "S"
                                              << "k"
                                              << "1";
    QTest::newRow("empty file") << QByteArray() << "S"
                                << "k" << def;
}

// Besides the lookup, every row proves that a parsed but unedited document gives back exactly the
// bytes it was made from.
void TestIniDocument::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const IniDocument document = IniDocument::fromBytes(file);
    QCOMPARE(document.readString(section, key, QStringLiteral("DEF")), expected);
    QCOMPARE(document.toBytes(), file);
}

// The value 77 is the default that readInteger() passes, so a row expecting 77 means that the text
// was rejected.
void TestIniDocument::readInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("120") << 120;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("blanks around") << QByteArray("  42 ") << 42;
    QTest::newRow("quoted") << QByteArray("\"15\"") << 15;
    QTest::newRow("hexadecimal") << QByteArray("0x1f") << 31;
    QTest::newRow("hexadecimal upper case") << QByteArray("0XFF") << 255;
    // Hexadecimal accepts any 32-bit pattern and reinterprets it as signed, so 0xFFFFFFFF is -1.
    // One digit more, 0x100000000, needs 33 bits and is rejected below.
    QTest::newRow("hexadecimal 32-bit pattern") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("smallest") << QByteArray("-2147483648") << int(std::numeric_limits<qint32>::min());
    QTest::newRow("largest") << QByteArray("2147483647") << int(std::numeric_limits<qint32>::max());
    // One above the largest qint32: the number is rejected rather than wrapped to a negative one.
    QTest::newRow("too large") << QByteArray("2147483648") << 77;
    QTest::newRow("hexadecimal too large") << QByteArray("0x100000000") << 77;
    QTest::newRow("prefix only") << QByteArray("0x") << 77;
    QTest::newRow("bad hex digit") << QByteArray("0x1g") << 77;
    // The whole text must be a number; a valid start such as the 12 in "12abc" is not enough.
    QTest::newRow("trailing text") << QByteArray("12abc") << 77;
    QTest::newRow("blank inside") << QByteArray("1 2") << 77;
    QTest::newRow("sign only") << QByteArray("-") << 77;
    QTest::newRow("exponent") << QByteArray("1e3") << 77;
    // Differs from readString(), where a present but empty value is returned as such: as an
    // integer it gives the default.
    QTest::newRow("empty") << QByteArray("") << 77;
}

void TestIniDocument::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // The value is inserted raw, so the blanks and quotes of a row go through the parser as they
    // would from a file.
    const IniDocument document = IniDocument::fromBytes("[S]\nk=" + value + "\n");
    QCOMPARE(document.readInteger(u"S", u"k", 77), expected);
    QCOMPARE(document.readInteger(u"S", u"missing", 77), 77);
}

// Each row gives the file before, the operations for apply() and the complete file expected after,
// so any stray change to spacing, line breaks or order shows.
void TestIniDocument::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QByteArray>("after");

    // The key matches in any letter case and only the value bytes change: the spelling "k", the
    // blanks around '=' and the CRLF stay.
    QTest::newRow("replace in place, spacing kept")
        << QByteArray("[S]\r\nk = old\r\nj=1\r\n") << QStringList{"w|s|K|new"}
        << QByteArray("[S]\r\nk = new\r\nj=1\r\n");
    // A new key goes directly behind the last key line of its section, ahead of the blank line and
    // comment that follow it.
    QTest::newRow("append after the last key")
        << QByteArray("[S]\r\na=1\r\n\r\n; c\r\n[T]\r\nb=2\r\n") << QStringList{"w|S|n|v"}
        << QByteArray("[S]\r\na=1\r\nn=v\r\n\r\n; c\r\n[T]\r\nb=2\r\n");
    // With no key to follow, the new line goes right under the header, ahead of the comment.
    QTest::newRow("append to a section without keys")
        << QByteArray("[S]\n; c\n[T]\n") << QStringList{"w|S|k|v"} << QByteArray("[S]\nk=v\n; c\n[T]\n");
    // The first write creates [B] behind the trailing blank line; the second must find that new
    // section and append to it instead of creating another.
    QTest::newRow("section created at the end, LF kept")
        << QByteArray("[A]\nx=1\n\n") << QStringList{"w|B|k|v", "w|B|j|w"}
        << QByteArray("[A]\nx=1\n\n[B]\nk=v\nj=w\n");
    // The unfinished last line has to get a break first, or the new header would be glued to
    // "x=1".
    QTest::newRow("section created after a last line without break")
        << QByteArray("[A]\r\nx=1") << QStringList{"w|B|k|v"} << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
    QTest::newRow("key appended after a last line without break")
        << QByteArray("[A]\nx=1") << QStringList{"w|A|y|2"} << QByteArray("[A]\nx=1\ny=2\n");
    QTest::newRow("CR line breaks kept")
        << QByteArray("[S]\rk=1\r") << QStringList{"w|S|j|2"} << QByteArray("[S]\rk=1\rj=2\r");
    // There is no line break in the file to copy, so CRLF is used.
    QTest::newRow("new file is CRLF")
        << QByteArray() << QStringList{"w|S|k|v"} << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf[S]\nk=1\n") << QStringList{"w|S|k|2"}
                                          << QByteArray("\xef\xbb\xbf[S]\nk=2\n");
    QTest::newRow("delete keeps the header")
        << QByteArray("[S]\nk=1\nj=2\n[T]\nk=3\n") << QStringList{"d|S|K", "d|S|j"}
        << QByteArray("[S]\n[T]\nk=3\n");
    // All three k lines of the first [S] go, including the one without '='. Otherwise deleting k=1
    // would merely uncover the next. The second [S] is left alone, and lookups do not reach it.
    QTest::newRow("delete takes repeated keys of the first section")
        << QByteArray("[S]\nk=1\nk\nk=2\n[S]\nk=3\n") << QStringList{"d|S|k"}
        << QByteArray("[S]\n[S]\nk=3\n");
    // Deleting something that is not there changes nothing, not even the missing break at the end
    // of the last line.
    QTest::newRow("delete of a missing key")
        << QByteArray("[S]\nk=1") << QStringList{"d|S|j", "d|T|k"} << QByteArray("[S]\nk=1");
    // The insert position must follow the deletes. Once 01 and 02 are gone, x=1 is the last key
    // line, so both new lines go behind it and still ahead of the blank line.
    QTest::newRow("write after deletes goes after the remaining keys")
        << QByteArray("[S]\n01=a\n02=b\nx=1\n\n") << QStringList{"d|S|01", "d|S|02", "w|S|01|c", "w|S|02|d"}
        << QByteArray("[S]\nx=1\n01=c\n02=d\n\n");
    // Here the deleted line was itself the insert position, which must fall back to a=1.
    QTest::newRow("write after deleting the last key")
        << QByteArray("[S]\na=1\nb=2\n") << QStringList{"d|S|b", "w|S|c|3"} << QByteArray("[S]\na=1\nc=3\n");
    // The line already reads as v, so the write succeeds without touching it, and the quotes and
    // the trailing blank survive.
    QTest::newRow("the value it reads as keeps the line")
        << QByteArray("[S]\nk = \"v\" \n") << QStringList{"w|S|k|v"} << QByteArray("[S]\nk = \"v\" \n");
    // The '=' is added behind the whole existing line, trailing blank included, so " k " becomes "
    // k =v".
    QTest::newRow("key line without equals gets its value")
        << QByteArray("[S]\n k \n") << QStringList{"w|S|k|v"} << QByteArray("[S]\n k =v\n");
    QTest::newRow("empty value") << QByteArray("[S]\nk=1\n") << QStringList{"w|S|k|"}
                                 << QByteArray("[S]\nk=\n");
    // Each CR and each LF turns into one blank: CR LF after "a" gives two, the LF after "[T]" one.
    // The final CR leaves a blank at the end, which is why the value is quoted.
    QTest::newRow("line breaks in a value cannot add keys")
        << QByteArray("[S]\r\n") << QStringList{"w|S|k|a\r\n[T]\nx=1\r"}
        << QByteArray("[S]\r\nk=\"a  [T] x=1 \"\r\n");
    // The write goes to the first [S] although only the second has a k, in line with readString(),
    // which looks only in the first.
    QTest::newRow("first of repeated sections is written")
        << QByteArray("[S]\n[T]\n[S]\nk=1\n") << QStringList{"w|S|k|2"}
        << QByteArray("[S]\nk=2\n[T]\n[S]\nk=1\n");
    // Combines a replacement, an append, a new section and a delete without effect. The loose
    // line, the oddly spaced key and the comments must come through byte for byte.
    QTest::newRow("foreign content untouched")
        << QByteArray(
               "; head\r\nloose line\r\n[Other]\r\n  Weird  Key = x = y \r\n;c=1\r\n[S]\r\nk=1\r\n\r\n")
        << QStringList{"w|S|k|2", "w|S|n|3", "w|New|a|b", "d|Other|none"}
        << QByteArray(
               "; head\r\nloose line\r\n[Other]\r\n  Weird  Key = x = y \r\n;c=1\r\n[S]\r\nk=2\r\nn=3\r\n\r\n"
               "[New]\r\na=b\r\n");
}

void TestIniDocument::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, operations);
    QFETCH(QByteArray, after);
    IniDocument document = IniDocument::fromBytes(before);
    apply(document, operations);
    QCOMPARE(document.toBytes(), after);
}

// A value is quoted only if reading the bare text would lose something: blanks at either end, or a
// matching pair of quotes around it. The columns are the value written, the text read back and the
// line as stored.
void TestIniDocument::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "Door 1" << "Door 1" << QByteArray("k=Door 1");
    QTest::newRow("blanks at the ends") << " Door\t" << " Door\t" << QByteArray("k=\" Door\t\"");
    QTest::newRow("only blanks") << "   " << "   " << QByteArray("k=\"   \"");
    // A NUL cannot be kept, so each becomes one blank. Four of them give four blanks, which then
    // need quotes to survive trimming.
    QTest::newRow("NULs") << QString(4, QChar(0)) << "    " << QByteArray("k=\"    \"");
    QTest::newRow("line breaks") << "\r\n" << "  " << QByteArray("k=\"  \"");
    // Reading removes one pair only, so the added outer quotes protect the value's own. Nothing
    // inside is escaped.
    QTest::newRow("in quotes") << "\"A\"" << "\"A\"" << QByteArray("k=\"\"A\"\"");
    QTest::newRow("empty quotes") << "''" << "''" << QByteArray("k=\"''\"");
    // Reading leaves a lone quote as it is, so it needs no quotes around it.
    QTest::newRow("one quote") << "\"" << "\"" << QByteArray("k=\"");
    QTest::newRow("quotes that differ") << "\"A'" << "\"A'" << QByteArray("k=\"A'");
    QTest::newRow("empty") << "" << "" << QByteArray("k=");
}

// Reads the value back twice, once from the edited document and once from a parse of its bytes, so
// the state in memory and the stored text must agree.
void TestIniDocument::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QByteArray, line);
    IniDocument document;
    QVERIFY(document.writeString(u"S", u"k", value));
    QCOMPARE(document.readString(u"S", u"k", QStringLiteral("-")), expected);
    const QByteArray bytes = document.toBytes();
    // The leading "\n" is the end of the header line, so the match covers a complete line and not
    // just a part of one. Either kind of line end is accepted.
    QVERIFY2(bytes.contains("\n" + line + "\r\n") || bytes.contains("\n" + line + "\n"), bytes.constData());
    QCOMPARE(IniDocument::fromBytes(bytes).readString(u"S", u"k", QStringLiteral("-")), expected);
    // Writing the same value again leaves the line as it is.
    QVERIFY(document.writeString(u"S", u"k", value));
    QCOMPARE(document.toBytes(), bytes);
}

// Values are adapted to fit on a line, but names are refused: writeString returns false and the
// document keeps its bytes.
void TestIniDocument::invalidNamesAreNotWritten()
{
    const QByteArray before("[S]\nk=1\n");
    IniDocument document = IniDocument::fromBytes(before);
    // Blanks at the ends would be trimmed on reading, so such a section could not be found again.
    // "S]" is refused for writing, although the parser does accept a bracket inside a name.
    const QStringList badSections{"", " S", "S ", "S]", "a\nb", QString(QChar(0))};
    for (const QString &section : badSections)
        QVERIFY2(!document.writeString(section, u"k", u"v"), qPrintable(section));
    // "k=" would be cut at its own equals sign and ";k" would read as a comment. "[k" with a value
    // such as "v]" would make the line "[k=v]", which has the form of a header.
    const QStringList badKeys{"", "k=", ";k", "[k", " k", "k\t", "k\r"};
    for (const QString &key : badKeys)
        QVERIFY2(!document.writeString(u"S", key, u"v"), qPrintable(key));
    QCOMPARE(document.toBytes(), before);

    // A name must also exist in the document's code page. The first character here has no CP1252
    // byte and is refused; the second, a small e with acute, has one.
    IniDocument latin = IniDocument::fromBytes(before, codePage("CP1252"));
    QVERIFY(!latin.writeString(u"S", QString::fromUtf8("\xe4\xb8\xad"), u"v")); // not in CP1252
    QVERIFY(latin.writeString(u"S", QString::fromUtf8("\xc3\xa9"), u"v"));
}

// In CP950 the second byte of a character can equal an ASCII character such as a backslash, ']' or
// a letter. The tests below fail if the parser treats such a byte as that character.
void TestIniDocument::big5NamesAndBytes()
{
    const CodePage cp950 = codePage("CP950");
    const QString xuGong = QString::fromUtf8("\xe8\xa8\xb1\xe5\x8a\x9f");                // B3 5C A5 5C
    const QString xuGongGai = QString::fromUtf8("\xe8\xa8\xb1\xe5\x8a\x9f\xe8\x93\x8b"); // ... BB 5C
    QCOMPARE(cp950.encode(xuGongGai), QByteArray("\xb3\x5c\xa5\x5c\xbb\x5c"));

    // Two keys whose names differ only in an ASCII letter as second byte, a header whose
    // second byte is ']', an invalid sequence and a trailing backslash byte.
    const QByteArray file("[KORVI001]\r\n"
                          "Name=\xb3\x5c\xa5\x5c\r\n"
                          "\xa4\x41=upper\r\n"
                          "\xa4\x61=lower\r\n"
                          "[\xa4\x5d\r\n"
                          "Bad=\xa4\x3d\xff\r\n"
                          "[TAG01]\r\n"
                          "01=\xa4\xa4\r\n");
    IniDocument document = IniDocument::fromBytes(file, cp950);
    // The trail bytes 41 and 61 are 'A' and 'a'. Folding letter case on raw bytes would merge the
    // two keys, while the decoded names are different characters.
    const QString upperName = cp950.decode("\xa4\x41");
    const QString lowerName = cp950.decode("\xa4\x61");
    QCOMPARE(upperName.size(), 1);
    QVERIFY(upperName != lowerName);
    QCOMPARE(document.readString(u"korvi001", u"name"), xuGong);
    QCOMPARE(document.readString(u"KORVI001", upperName), QStringLiteral("upper"));
    QCOMPARE(document.readString(u"KORVI001", lowerName), QStringLiteral("lower"));
    // A4 5D is a single character, so the line "[\xa4\x5d" has no closing bracket and opens no
    // section. That is also why Bad is looked up in KORVI001 below.
    QVERIFY(!document.hasSection(cp950.decode("\xa4\x5d")));
    // A4 cannot pair with 3D, so A4 alone is replaced and the '=' survives; FF is replaced as
    // well. Three bytes give three characters.
    QCOMPARE(document.readString(u"KORVI001", u"Bad"),
             QString(QChar::ReplacementCharacter) + u'=' + QChar::ReplacementCharacter);

    // Writing what a line reads as keeps even its undecodable bytes.
    QVERIFY(document.writeString(u"KORVI001", u"Bad", document.readString(u"KORVI001", u"Bad")));
    QVERIFY(document.writeString(u"KORVI001", u"Name", xuGong));
    QCOMPARE(document.toBytes(), file);

    // This text differs from what the line reads as, so now the value bytes are rewritten.
    QVERIFY(document.writeString(u"KORVI001", u"Name", xuGongGai));
    QVERIFY(document.writeString(u"TAG01", u"02", xuGong));
    // The expected bytes come from the input with one line replaced and one appended, so the
    // undecodable bytes of Bad must still be there after real edits.
    QByteArray expected = file;
    expected.replace("Name=\xb3\x5c\xa5\x5c\r\n", "Name=\xb3\x5c\xa5\x5c\xbb\x5c\r\n");
    expected.append("02=\xb3\x5c\xa5\x5c\r\n");
    QCOMPARE(document.toBytes(), expected);
    QCOMPARE(IniDocument::fromBytes(expected, cp950).readString(u"KORVI001", u"Name"), xuGongGai);
}

// The euro sign tells the pages apart: A3 E1 in CP950, 80 in CP1252 and E2 82 AC in UTF-8. An
// alias that led to another table would fail the conversion.
void TestIniDocument::codePageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString euro = QString::fromUtf8("\xe2\x82\xac");
    QTest::newRow("CP950") << "CP950" << true << QByteArray("\xa3\xe1") << euro;
    QTest::newRow("cp950") << "cp950" << true << QByteArray("\xa3\xe1") << euro;
    QTest::newRow("Big5") << "Big5" << true << QByteArray("\xa3\xe1") << euro;
    QTest::newRow("windows-950") << "windows-950" << true << QByteArray("\xa3\xe1") << euro;
    QTest::newRow("ms950") << "ms950" << true << QByteArray("\xa3\xe1") << euro;
    QTest::newRow("CP1252") << "CP1252" << true << QByteArray("\x80") << euro;
    // The name is passed with a blank on each side, which must be ignored.
    QTest::newRow("cp1252") << " cp1252 " << true << QByteArray("\x80") << euro;
    QTest::newRow("windows-1252") << "windows-1252" << true << QByteArray("\x80") << euro;
    QTest::newRow("UTF-8") << "UTF-8" << true << QByteArray("\xe2\x82\xac") << euro;
    QTest::newRow("utf8") << "utf8" << true << QByteArray("\xe2\x82\xac") << euro;
    QTest::newRow("CP65001") << "CP65001" << true << QByteArray("\xe2\x82\xac") << euro;
    QTest::newRow("unknown") << "no-such-page" << false << QByteArray() << QString();
    QTest::newRow("empty") << "" << false << QByteArray() << QString();
    // This and the next three encodings exist but are refused as well. In them ASCII characters
    // are not stored as their plain bytes, or ASCII bytes can be part of other characters.
    QTest::newRow("UTF-16") << "UTF-16" << false << QByteArray() << QString();
    QTest::newRow("EBCDIC") << "IBM037" << false << QByteArray() << QString();
    QTest::newRow("7-bit ISO-2022") << "ISO-2022-JP" << false << QByteArray() << QString();
    QTest::newRow("UTF-7") << "UTF-7" << false << QByteArray() << QString();
}

void TestIniDocument::codePageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString error;
    const std::optional<CodePage> page = CodePage::fromName(name, &error);
    QCOMPARE(page.has_value(), known);
    // Without a page there is nothing to convert, so such rows end once an error text has been
    // given.
    if (!known) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(page->decode(bytes), text);
    QCOMPARE(page->encode(text), bytes);
}

// Undecodable bytes become replacement characters and unencodable characters become '?'; the loss
// is reported through the flag and not by a failure.
void TestIniDocument::codePageConversionNeverFails()
{
    const QChar bad = QChar::ReplacementCharacter;
    const CodePage cp950 = codePage("CP950");
    // The literal is split because the hex escape would otherwise take in the 'A'. A lead byte
    // followed by '=' or by the end of the text is replaced alone, so the '=' is not swallowed.
    QCOMPARE(cp950.decode("\xff"
                          "A\xa4=\xa4"),
             QString(bad) + u'A' + bad + u'=' + bad);
    QCOMPARE(CodePage::utf8().decode("a\xff"), QString(u'a') + bad);

    bool lossless = true;
    // Six UTF-16 units: a, a Chinese character, an emoji as a surrogate pair, a lone surrogate and
    // b. The pair counts as one character, so CP1252 gives three '?', and CP950, which has the
    // Chinese one, gives two.
    const QString text = QString::fromUtf8("a\xe4\xb8\xad\xf0\x9f\x98\x80") + QChar(0xd800) + u'b';
    QCOMPARE(codePage("CP1252").encode(text, &lossless), QByteArray("a???b"));
    QVERIFY(!lossless);
    QCOMPARE(cp950.encode(text, &lossless), QByteArray("a\xa4\xa4??b"));
    QVERIFY(!lossless);
    CodePage::utf8().encode(text, &lossless);
    QVERIFY(!lossless);
    // The first four units end before the lone surrogate, the one part UTF-8 cannot encode. The
    // flag is false from the previous call, so encode must also set it back to true.
    CodePage::utf8().encode(text.first(4), &lossless);
    QVERIFY(lossless);
}

// An unset variable means UTF-8 without a warning, while an unknown name means UTF-8 with a
// warning that quotes both the name and the variable.
void TestIniDocument::codePageFromEnvironment()
{
    const QByteArray saved = qgetenv(CodePage::kEnvironmentVariable);
    // qgetenv gives an empty array both for an unset and for an empty variable, so this has to be
    // asked separately to restore the right state.
    const bool wasSet = qEnvironmentVariableIsSet(CodePage::kEnvironmentVariable);
    // Runs on early returns from failed checks too, so later tests do not inherit the changed
    // variable. It captures by reference, so saved and wasSet must be declared before it.
    auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv(CodePage::kEnvironmentVariable, saved);
        else
            qunsetenv(CodePage::kEnvironmentVariable);
    });

    QString warning;
    qunsetenv(CodePage::kEnvironmentVariable);
    QVERIFY(CodePage::fromEnvironment(&warning).isUtf8());
    QVERIFY(warning.isEmpty());

    qputenv(CodePage::kEnvironmentVariable, "cp950");
    const CodePage page = CodePage::fromEnvironment(&warning);
    QVERIFY(!page.isUtf8());
    // The page keeps the name as it was given, in lower case here.
    QCOMPARE(page.name(), QStringLiteral("cp950"));
    QVERIFY(warning.isEmpty());

    qputenv(CodePage::kEnvironmentVariable, "klingon");
    QVERIFY(CodePage::fromEnvironment(&warning).isUtf8());
    QVERIFY2(warning.contains(u"klingon") && warning.contains(u"KORVI_CODEPAGE"), qPrintable(warning));
}

void TestIniDocument::loadAndSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Korvi.ini"));

    IniDocument document;
    // Starts as true so that the check below proves load() sets it to false. A missing file is no
    // error: load succeeds and the document can be filled and saved.
    bool existed = true;
    QString error;
    QVERIFY(document.load(path, &error, &existed));
    QVERIFY(!existed);
    QVERIFY(document.writeString(u"KORVI", u"Picture", u"plan.jpg"));
    QVERIFY2(document.save(path, &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("[KORVI]\r\nPicture=plan.jpg\r\n"));

    QVERIFY(writeFile(path, "[KORVI]\nPicture=other.bmp\nx=1"));
    QVERIFY(document.load(path, &error, &existed)); // starts from the file, not from memory
    QVERIFY(existed);
    QCOMPARE(document.readString(u"KORVI", u"Picture"), QStringLiteral("other.bmp"));
    QVERIFY(!document.hasKey(u"KORVI", u"y"));

    // A folder is present but cannot be read as a file, so unlike a missing file it makes load
    // fail, with the path in the error.
    QVERIFY(!document.load(dir.path(), &error));
    QVERIFY(error.contains(QDir::toNativeSeparators(dir.path())));
}

// The target's parent is a regular file, so nothing can be created below it. save() must report
// this, naming the target, and leave that file alone.
void TestIniDocument::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(plainFile, "not a folder"));

    IniDocument document;
    QVERIFY(document.writeString(u"S", u"k", u"v"));
    QString error;
    QVERIFY(!document.save(plainFile + QStringLiteral("/Korvi.ini"), &error));
    QVERIFY(error.contains(u"Korvi.ini"));
    QCOMPARE(readFile(plainFile), QByteArray("not a folder"));
}

void TestIniDocument::failedSaveIntoReadOnlyFolder()
{
    // Permission bits do not stop root, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniDocument document;
    QString error;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/Korvi.ini");
    QVERIFY(writeFile(path, "[S]\nk=old\n"));
    // Removes only the write permission of the folder, after the file has been created in it. The
    // execute bit stays, since without it the file could not be opened for the load.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Declared after dir, so it runs before dir's destructor, which could not delete the file
    // inside a folder that is still locked.
    auto unlock = qScopeGuard(
        [&] { QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner); });
    QVERIFY(document.load(path, &error));
    QVERIFY(document.writeString(u"S", u"k", u"new"));
    // Drops any earlier text, so that the message checked below must come from save().
    error.clear();
    QVERIFY(!document.save(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), QByteArray("[S]\nk=old\n"));
}

void TestIniDocument::unreadableFileIsNeverReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.ini"));
    QByteArray huge = "[S]\nk=1\n";
    // Eight bytes of valid text plus the filler put the file eight bytes above the limit. The
    // filler is one long comment line, so size is the only ground for refusal.
    huge.append(QByteArray(IniDocument::kMaxFileSize, ';'));
    QVERIFY(writeFile(path, huge));

    IniDocument document;
    QString error;
    QVERIFY(!document.load(path, &error));
    QVERIFY2(error.contains(u"too large"), qPrintable(error));
    // The file does start with [S], so this shows that a refused load leaves none of its content
    // in the document.
    QVERIFY(!document.hasSection(u"S"));
    QVERIFY(document.writeString(u"S", u"k", u"2"));
    // Edits in memory are still accepted, but saving must fail, or a file with one key would
    // replace content that the document never held.
    QVERIFY(!document.save(path, &error));
    QCOMPARE(QFileInfo(path).size(), huge.size());

    // A fresh load of a readable file makes the document usable again.
    QVERIFY(writeFile(path, "[S]\nk=1\n"));
    QVERIFY(document.load(path));
    QVERIFY(document.save(path));
}

void TestIniDocument::largeDocuments()
{
    // Many sections and a line of a megabyte: lookups go through the indexes.
    QByteArray bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += "[S" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    const QByteArray longValue(1 << 20, 'x');
    bytes += "[Long]\r\nv=" + longValue + "\r\n";
    IniDocument document = IniDocument::fromBytes(bytes);
    QCOMPARE(document.readString(u"s9999", u"K"), QStringLiteral("9999"));
    QCOMPARE(document.readString(u"Long", u"v").size(), longValue.size());

    // Rewrites every seventh section, from 0 to 9996. Since -0 is written as 0, S0 keeps its
    // bytes, while S7 goes from k=7 to k=-7. Adding n and deleting it again must leave no trace in
    // the size checked at the end.
    for (int i = 0; i < 10000; i += 7) {
        const QString section = QStringLiteral("S%1").arg(i);
        QVERIFY(document.writeInteger(section, u"k", -i));
        QVERIFY(document.writeInteger(section, u"n", i));
        document.deleteKey(section, u"n");
    }
    // The new line takes the CRLF of the file, so "w=y" accounts for five bytes in the final size.
    QVERIFY(document.writeString(u"Long", u"w", u"y"));
    const IniDocument reparsed = IniDocument::fromBytes(document.toBytes());
    QCOMPARE(reparsed.readInteger(u"S7", u"k", 0), -7);
    QCOMPARE(reparsed.readInteger(u"S8", u"k", 0), 8);
    QVERIFY(!reparsed.hasKey(u"S7", u"n"));
    QCOMPARE(reparsed.readString(u"Long", u"w"), QStringLiteral("y"));
    // One '-' more in each rewritten value but the first, and the new line "w=y".
    QCOMPARE(document.toBytes().size(), bytes.size() + 9996 / 7 + 5);
}

void TestIniDocument::editsMatchAFreshParse()
{
    // Random writes and deletes, checked against a plain map and against a parse of the bytes.
    QRandomGenerator random(20240611);
    // The fixed seed repeats the same sequence in every run. Section b starts empty and C does not
    // exist, so appending to an empty section and creating one both occur.
    IniDocument document = IniDocument::fromBytes("; kept\n[A]\nx=0\n\n[b]\n");
    QMap<QString, QString> model{{QStringLiteral("a/x"), QStringLiteral("0")}};
    // Some names differ only in letter case, so the lists cover three sections and four keys. The
    // model uses lower-case ids to treat them as the document must.
    const QStringList sections{"A", "b", "C", "a", "B"};
    const QStringList keys{"x", "Y", "01", "100", "X", "y"};
    for (int step = 0; step < 2000; ++step) {
        const QString section = sections[random.bounded(int(sections.size()))];
        const QString key = keys[random.bounded(int(keys.size()))];
        const QString id = section.toLower() + u'/' + key.toLower();
        if (random.bounded(3) == 0) {
            document.deleteKey(section, key);
            model.remove(id);
        } else {
            // The step number makes every written value different, so a value left over from an
            // earlier write cannot pass for the current one.
            const QString value = QString::number(step);
            QVERIFY(document.writeString(section, key, value));
            model[id] = value;
        }
        // Compares at steps 0, 50, 100 and so on up to 1950, since each comparison parses the
        // document and looks up all 30 name pairs twice.
        if (step % 50 != 0)
            continue;
        const IniDocument reparsed = IniDocument::fromBytes(document.toBytes());
        for (const QString &s : sections) {
            for (const QString &k : keys) {
                // Written values are never "-", so it marks a missing key clearly, both in the
                // model and as the default of the lookups.
                const QString expected = model.value(s.toLower() + u'/' + k.toLower(), QStringLiteral("-"));
                QCOMPARE(document.readString(s, k, QStringLiteral("-")), expected);
                QCOMPARE(reparsed.readString(s, k, QStringLiteral("-")), expected);
            }
        }
    }
    // However many keys come and go, the leading comment and the first header must stay in place.
    QVERIFY(document.toBytes().startsWith("; kept\n[A]\n"));
}

// Needs no GUI application object. The include below brings in the moc output, which is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"
