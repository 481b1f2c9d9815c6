#pragma once

#include "layout/codepage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace korvi {

// An INI file held as its raw lines, read and edited the way the Windows profile functions
// (GetPrivateProfileString and friends) read and edit it, and written back in one piece.
//
// Every line keeps its bytes: a line that no edit touches is written back byte for byte, with
// its own line break (CRLF, LF or CR) and never re-encoded. Lines are cut on CR and LF, then
// decoded with the layout code page before anything is compared, so section and key names
// match without regard to letter case even where a double-byte character ends in an ASCII
// letter, '\\', '[' or ']'.
//
// Reading, as Windows reads:
//  - a line whose first non-blank character is '[' and that has a ']' is a section header;
//    the name is the text between the '[' and the last ']', blanks around it ignored;
//  - a line whose first non-blank character is ';' is a comment; blank lines are ignored;
//  - every other line is a key: the name is the text before the first '=', the value the text
//    after it, blanks (space, tab, VT, FF) around both ignored; a value enclosed in a pair of
//    matching quotes (" or ') loses them. A key line without '=' has no value: reading it
//    gives the default, as in Windows;
//  - only the first section of a name is looked at, and in it the first key of a name;
//  - lines before the first section header belong to no section;
//  - a UTF-8 byte-order mark at the start is kept but not taken as part of the first line.
//
// Writing:
//  - writing a key replaces the value of its first line where it stands (keeping the name and
//    the blanks before the value as they are), or adds "key=value" after the last key of the
//    section (right after the header when it has none), or adds "[section]" and the key at the
//    end of the file. Writing the value a key already reads as leaves its line untouched;
//  - deleting a key removes every line of that key in the section, so that a hand-edited file
//    that repeats the key does not bring an older value back. The header always stays;
//  - new lines end with the line break of the file's first line, CRLF for a file that has none
//    yet (layout files travel to Windows). A last line without line break gets one before a
//    line is added after it;
//  - CR, LF and NUL in a value become spaces: they would cut the line and let a device name or
//    tag text add keys and sections of its own to the file.
//
// The document is the unit of one operation: load() the file once, apply all changes, save()
// it once. save() replaces the file atomically, so a failed write leaves the old file intact.
class IniDocument
{
public:
    // Larger files are refused: no layout comes near this, and reading a wrongly chosen huge
    // file would otherwise exhaust memory.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    explicit IniDocument(CodePage codePage = CodePage::utf8());
    static IniDocument fromBytes(const QByteArray &bytes, CodePage codePage = CodePage::utf8());

    // Replaces the content with the file's. A missing file gives an empty document, returns
    // true and sets *existed to false. An unreadable or oversized file returns false with the
    // reason in *error, empties the document and makes save() refuse to replace the file.
    bool load(const QString &path, QString *error = nullptr, bool *existed = nullptr);
    // Writes the whole document to a temporary file in the same folder and renames it over
    // path in one step (writeFileAtomically, which also refuses a read-only file and writes in
    // place in a folder that takes no new file), creating the file when missing. On failure
    // returns false with the reason in *error; the old file stays as it was.
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray toBytes() const;

    const CodePage &codePage() const { return m_codePage; }

    bool hasSection(QStringView section) const;
    // True for a key line with or without '='.
    bool hasKey(QStringView section, QStringView key) const;

    QString readString(QStringView section, QStringView key, const QString &def = {}) const;
    // Decimal with an optional sign, or hexadecimal after "0x" up to 0xFFFFFFFF, taken as a
    // 32-bit pattern (0xFFFFFFFF is -1). Anything else, or a number out of range, gives def.
    qint32 readInteger(QStringView section, QStringView key, qint32 def) const;

    // Return false, changing nothing, for a name the file could not hold (see isValid...).
    // The value reads back as given, except that line breaks and NULs become spaces.
    bool writeString(QStringView section, QStringView key, QStringView value);
    bool writeInteger(QStringView section, QStringView key, qint32 value);
    void deleteKey(QStringView section, QStringView key);

    // A name is writable when it reads back as itself: not empty, no blanks at its ends, no
    // line break or NUL, representable in the code page; a section name without ']', a key
    // name without '=' and not starting with ';' or '['.
    bool isValidSectionName(QStringView name) const;
    bool isValidKeyName(QStringView name) const;

    static std::optional<qint32> parseInteger(QStringView text);

private:
    enum class LineKind : quint8 {
        Other,   // blank and comment lines; consecutive ones are one entry
        Header,  // section header
        Key,     // key line, with or without '='
        Deleted, // a deleted key; holds no bytes
    };

    struct Line
    {
        QByteArray bytes;          // raw bytes including the line break
        qsizetype contentSize = 0; // bytes before the line break
        qsizetype separator = -1;  // Key: offset of the first '=', -1 when there is none
        LineKind kind = LineKind::Other;
    };

    struct Section
    {
        std::vector<Line> lines; // lines[0] is the header, except for the leading section
        // Folded key name -> positions of its lines in ascending order; built on first use.
        // Positions stay valid: deleted lines stay as empty placeholders, and new keys are only
        // inserted after the last key, where no key line follows.
        mutable std::optional<QHash<QString, QList<qsizetype>>> keyIndex;
        mutable qsizetype lastKey = -2; // position of the last key line; -2 = not known
    };

    void parse(const QByteArray &bytes);
    static QString fold(QStringView name);
    QString keyName(const Line &line) const;
    const Section *findSection(QStringView section) const;
    Section *findSection(QStringView section);
    const QList<qsizetype> *keyLines(const Section &section, QStringView key) const;
    qsizetype lastKeyLine(const Section &section) const;
    void ensureLineBreakBefore(qsizetype sectionIndex, qsizetype position);
    Line makeLine(const QByteArray &content, LineKind kind, qsizetype separator = -1) const;
    QString valueOf(const Line &line) const;

    CodePage m_codePage;
    QByteArray m_source;                      // the loaded bytes; unchanged lines point into them
    std::vector<Section> m_sections;          // [0]: lines before the first header (never addressed)
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> first section of that name
    QByteArray m_lineBreak = "\r\n";
    QString m_loadError; // set when load() failed; save() then refuses
};

} // namespace korvi
