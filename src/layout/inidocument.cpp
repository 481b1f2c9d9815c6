/*
 * Keeps an INI file as its original bytes, cut into lines and grouped by section, so an edit
 * touches just the lines concerned and the rest return to disk as they were read. parse() builds
 * the sections and an index of their folded names; lookups use that index, then a per-section key
 * index built on first use. Writes and deletions change line entries while keeping both indexes in
 * step, and toBytes() joins the entries again for save(). Unedited lines point into m_source,
 * which must stay unchanged while they exist. A failed load() is remembered and makes save()
 * refuse.
 */
#include "layout/inidocument.h"

#include "layout/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

namespace korvi {

namespace {

// The blanks the profile functions strip around names and values.
constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

// The same blanks as isBlank(), for bytes not yet decoded. At the start of a line or value such a
// byte is the character itself, because the code page is ASCII-compatible.
constexpr bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Returns a view into `text`, so the text must outlive the result. Unlike QString::trimmed(), this
// leaves other Unicode spaces, such as U+3000, in the name or value.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool endsWithLineBreak(const QByteArray &bytes)
{
    return !bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// The name must not be empty: front() and back() need a character. The validity checks below test
// for that first.
bool hasBlankEnds(QStringView name)
{
    return isBlank(name.front().unicode()) || isBlank(name.back().unicode());
}

bool hasLineBreakOrNul(QStringView name)
{
    return name.contains(u'\r') || name.contains(u'\n') || name.contains(QChar(0));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Parsing nothing still creates section 0 and sets CRLF as the line break, so a new document can
// be written to at once.
IniDocument::IniDocument(CodePage codePage) : m_codePage(std::move(codePage))
{
    parse({});
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes, CodePage codePage)
{
    IniDocument document(std::move(codePage));
    document.parse(bytes);
    return document;
}

namespace {

// Up to `limit` bytes of `file`, in blocks as they come. QIODevice::read(limit) would set aside
// the whole limit for every file, however small: 16 MiB at each layout load, which the allocator
// then keeps as its threshold for handing memory back.
QByteArray readAtMost(QFile &file, qint64 limit)
{
    QByteArray bytes;
    const qint64 size = file.size();
    if (size > 0)
        bytes.reserve(qMin(size + 1, limit));
    char block[64 * 1024];
    while (bytes.size() < limit) {
        const qint64 n = file.read(block, qMin<qint64>(qint64(sizeof block), limit - bytes.size()));
        // Zero is the end of the file and a negative count an error; both end the loop, and load()
        // tells them apart through file.error().
        if (n <= 0)
            break;
        bytes.append(block, qsizetype(n));
    }
    return bytes;
}

} // namespace

// Empties the document before anything can fail, so no content of an earlier load survives.
// `*existed` is set even when reading then fails.
bool IniDocument::load(const QString &path, QString *error, bool *existed)
{
    m_loadError.clear();
    parse({});
    const QFileInfo info(path);
    if (existed)
        *existed = info.exists();
    // A missing file counts as an empty document, not as an error; a later save() can then create
    // it.
    if (!info.exists())
        return true;

    // The reason is stored as well as reported: the document is empty now, and m_loadError keeps
    // save() from putting that emptiness in place of a file that could not be read.
    auto fail = [&](const QString &reason) {
        m_loadError = QStringLiteral("Cannot read %1: %2").arg(nativePath(path), reason);
        if (error)
            *error = m_loadError;
        return false;
    };
    if (info.isDir())
        return fail(QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Read one byte more than allowed: special files report no size.
    const QByteArray bytes = readAtMost(file, kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > kMaxFileSize) {
        return fail(QStringLiteral("the file is larger than %1 MiB, too large for a layout file")
                        .arg(kMaxFileSize / (1024 * 1024)));
    }
    parse(bytes);
    return true;
}

bool IniDocument::save(const QString &path, QString *error) const
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(nativePath(path), reason);
        return false;
    };
    if (!m_loadError.isEmpty())
        return fail(QStringLiteral("the file could not be read before (%1)").arg(m_loadError));
    QString reason;
    if (!writeFileAtomically(path, toBytes(), &reason))
        return fail(reason);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    qsizetype size = 0;
    for (const Section &section : m_sections) {
        for (const Line &line : section.lines)
            size += line.bytes.size();
    }
    QByteArray out;
    out.reserve(size);
    for (const Section &section : m_sections) {
        for (const Line &line : section.lines)
            out.append(line.bytes);
    }
    return out;
}

void IniDocument::parse(const QByteArray &bytes)
{
    // Lines point into m_source, so they go before the source they point into changes.
    m_sections.clear();
    m_sectionIndex.clear();
    m_source = bytes;
    m_lineBreak = QByteArrayLiteral("\r\n");
    // Section 0 takes the lines before the first header. It has no name and no entry in
    // m_sectionIndex, so named sections start at 1 and m_sections.back() is valid from here on.
    m_sections.emplace_back();

    const char *data = m_source.constData();
    const qsizetype size = m_source.size();
    bool lineBreakSeen = false;
    qsizetype pos = 0;

    auto appendOther = [&](qsizetype begin, qsizetype end) {
        std::vector<Line> &lines = m_sections.back().lines;
        // Runs of blank and comment lines are one entry: they are never edited.
        if (!lines.empty() && lines.back().kind == LineKind::Other) {
            // Lines are met in file order, so the new one starts where the run ends; stretching
            // the view to `end` covers both without copying.
            const qsizetype runBegin = lines.back().bytes.constData() - data;
            lines.back().bytes = QByteArray::fromRawData(data + runBegin, end - runBegin);
            return;
        }
        Line line;
        line.bytes = QByteArray::fromRawData(data + begin, end - begin);
        line.contentSize = end - begin;
        lines.push_back(std::move(line));
    };

    // A UTF-8 byte-order mark is kept, but is not part of the first line's text.
    if (m_source.startsWith("\xEF\xBB\xBF")) {
        appendOther(0, 3);
        pos = 3;
    }

    while (pos < size) {
        const qsizetype begin = pos;
        qsizetype contentEnd = begin;
        while (contentEnd < size && data[contentEnd] != '\r' && data[contentEnd] != '\n')
            ++contentEnd;
        qsizetype end = contentEnd;
        // CRLF counts as one break, a lone CR or LF as one too. For "A=1\r\nB=2" the first line
        // has contentEnd 3 and end 5, and the next begins at 5.
        if (end < size)
            end += (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
        pos = end;
        // The first break found is used for lines added later; existing lines keep their own, even
        // in a file that mixes them.
        if (!lineBreakSeen && end > contentEnd) {
            m_lineBreak = QByteArray(data + contentEnd, end - contentEnd);
            lineBreakSeen = true;
        }

        qsizetype first = begin;
        while (first < contentEnd && isBlankByte(data[first]))
            ++first;
        if (first == contentEnd || data[first] == ';') {
            appendOther(begin, end);
            continue;
        }
        if (data[first] == '[') {
            // Decode before looking for ']': it can be the second byte of a double-byte character.
            const QString text = m_codePage.decode(QByteArrayView(data + first, contentEnd - first));
            // The last ']' closes the name and what follows it is ignored: "[ Main ] x" gives
            // "main" after trimming and folding. Without a ']' the line falls through and is
            // stored as a key line.
            const qsizetype close = text.lastIndexOf(u']');
            if (close > 0) {
                Section section;
                Line header;
                header.bytes = QByteArray::fromRawData(data + begin, end - begin);
                header.contentSize = contentEnd - begin;
                header.kind = LineKind::Header;
                section.lines.push_back(std::move(header));
                const QString name = fold(trimBlanks(QStringView(text).sliced(1, close - 1)));
                // The first of several sections with the same name is the one found by lookups.
                // Later ones stay in m_sections, so they are still written back, but their keys
                // are not reached.
                if (!m_sectionIndex.contains(name))
                    m_sectionIndex.insert(name, qsizetype(m_sections.size()));
                m_sections.push_back(std::move(section));
                continue;
            }
        }
        // '=' is never the second byte of a double-byte character in an ASCII-compatible code
        // page, so the first '=' byte is the first '=' character.
        Line line;
        line.bytes = QByteArray::fromRawData(data + begin, end - begin);
        line.contentSize = contentEnd - begin;
        line.kind = LineKind::Key;
        const void *equals = memchr(data + first, '=', size_t(contentEnd - first));
        // Counted from the start of the line, indentation included; a line without '=' keeps the
        // default, which the readers test as negative.
        if (equals)
            line.separator = static_cast<const char *>(equals) - (data + begin);
        m_sections.back().lines.push_back(std::move(line));
    }
}

// Names are compared in this form, so each insertion into and lookup in the two indexes must go
// through it.
QString IniDocument::fold(QStringView name)
{
    return name.toString().toCaseFolded();
}

// A line without '=' is a name as a whole, so "Flag" is the key Flag with no value.
QString IniDocument::keyName(const Line &line) const
{
    const qsizetype end = line.separator >= 0 ? line.separator : line.contentSize;
    const QString text = m_codePage.decode(QByteArrayView(line.bytes).first(end));
    return trimBlanks(text).toString();
}

// The line must have a separator; callers check that first. Blanks go before quotes, and only one
// pair of quotes goes: from ` " a " ` the trim leaves `" a "` and the result is ` a `, its inner
// blanks kept.
QString IniDocument::valueOf(const Line &line) const
{
    const QByteArrayView raw =
        QByteArrayView(line.bytes).sliced(line.separator + 1, line.contentSize - line.separator - 1);
    const QString text = m_codePage.decode(raw);
    QStringView value = trimBlanks(text);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

const IniDocument::Section *IniDocument::findSection(QStringView section) const
{
    if (section.isEmpty())
        return nullptr;
    // The test for > 0 rules out both -1, not found, and section 0, which has no name. The pointer
    // returned is good until a section is added.
    const qsizetype index = m_sectionIndex.value(fold(section), -1);
    return index > 0 ? &m_sections[size_t(index)] : nullptr;
}

IniDocument::Section *IniDocument::findSection(QStringView section)
{
    return const_cast<Section *>(std::as_const(*this).findSection(section));
}

// Builds the section's key index at the first lookup and returns the positions of all lines with
// this key in file order, or null. The pointer goes into that index, so changing the index can
// invalidate it.
const QList<qsizetype> *IniDocument::keyLines(const Section &section, QStringView key) const
{
    if (key.isEmpty())
        return nullptr;
    if (!section.keyIndex) {
        section.keyIndex.emplace();
        for (qsizetype i = 0; i < qsizetype(section.lines.size()); ++i) {
            const Line &line = section.lines[size_t(i)];
            if (line.kind == LineKind::Key)
                (*section.keyIndex)[fold(keyName(line))].append(i);
        }
    }
    const auto it = section.keyIndex->constFind(fold(key));
    return it == section.keyIndex->cend() ? nullptr : &it.value();
}

// lastKey is a cache: -2 means not known and triggers the scan from the end, -1 means the section
// has no key line.
qsizetype IniDocument::lastKeyLine(const Section &section) const
{
    if (section.lastKey == -2) {
        section.lastKey = -1;
        for (qsizetype i = qsizetype(section.lines.size()) - 1; i >= 0; --i) {
            if (section.lines[size_t(i)].kind == LineKind::Key) {
                section.lastKey = i;
                break;
            }
        }
    }
    return section.lastKey;
}

// Walks back from the insertion point, through earlier sections if need be, to the nearest entry
// that holds bytes. Without the added break, a new line after a final "A=1" would run on as
// "A=1B=2".
void IniDocument::ensureLineBreakBefore(qsizetype sectionIndex, qsizetype position)
{
    // Only the file's last line can lack a line break; deleted lines hold no bytes.
    for (qsizetype s = sectionIndex; s >= 0; --s) {
        std::vector<Line> &lines = m_sections[size_t(s)].lines;
        const qsizetype from = s == sectionIndex ? position : qsizetype(lines.size());
        for (qsizetype i = from - 1; i >= 0; --i) {
            Line &line = lines[size_t(i)];
            if (line.bytes.isEmpty())
                continue;
            if (!endsWithLineBreak(line.bytes))
                line.bytes = line.bytes + m_lineBreak; // detaches from the source bytes
            return;
        }
    }
}

// `separator` is the byte offset of '=' in `content`, thus the size of the encoded key, not its
// number of characters.
IniDocument::Line IniDocument::makeLine(const QByteArray &content, LineKind kind, qsizetype separator) const
{
    Line line;
    line.bytes = content + m_lineBreak;
    line.contentSize = content.size();
    line.separator = separator;
    line.kind = kind;
    return line;
}

bool IniDocument::hasSection(QStringView section) const
{
    return findSection(section) != nullptr;
}

// Also true for a key without '=', for which readString() still gives the default.
bool IniDocument::hasKey(QStringView section, QStringView key) const
{
    const Section *s = findSection(section);
    return s && keyLines(*s, key);
}

QString IniDocument::readString(QStringView section, QStringView key, const QString &def) const
{
    const Section *s = findSection(section);
    if (!s)
        return def;
    const QList<qsizetype> *positions = keyLines(*s, key);
    if (!positions)
        return def;
    // With duplicate keys the first line decides, even if it has no '=' and a later one does.
    const Line &line = s->lines[size_t(positions->first())];
    return line.separator >= 0 ? valueOf(line) : def;
}

// Takes the whole text or nothing: "12px", a lone sign and an empty text give no value.
// Hexadecimal needs a digit after "0x" and takes no sign.
std::optional<qint32> IniDocument::parseInteger(QStringView text)
{
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        quint64 value = 0;
        for (QChar c : text.sliced(2)) {
            const int digit = QStringView(u"0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            // Checked after each digit, so the 64-bit value cannot overflow. The full 32 bits are
            // allowed and wrap to signed: "0xFFFFFFFF" gives -1.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return qint32(quint32(value));
    }
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // One more than the maximum passes here because the sign is not applied yet: "-2147483648"
        // is valid, while "2147483648" is refused by the check after the loop.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

qint32 IniDocument::readInteger(QStringView section, QStringView key, qint32 def) const
{
    return parseInteger(readString(section, key)).value_or(def);
}

// A name passes only if parse() would find the same name again: a ']' is refused, and so is a
// character that encoding would turn into '?'. The emptiness test must come first, since
// hasBlankEnds() reads the first character.
bool IniDocument::isValidSectionName(QStringView name) const
{
    bool lossless = true;
    return !name.isEmpty() && !hasBlankEnds(name) && !hasLineBreakOrNul(name) && !name.contains(u']') &&
           (m_codePage.encode(name, &lossless), lossless);
}

// Besides '=', which would end the name early, a leading ';' would make the line a comment and a
// leading '[' could make it a header.
bool IniDocument::isValidKeyName(QStringView name) const
{
    bool lossless = true;
    return !name.isEmpty() && !hasBlankEnds(name) && !hasLineBreakOrNul(name) && !name.contains(u'=') &&
           name.front() != u';' && name.front() != u'[' && (m_codePage.encode(name, &lossless), lossless);
}

// Returns false, with nothing changed, for an unusable name. The value is never refused: line
// breaks and NULs become blanks, and characters the code page cannot hold become '?'.
bool IniDocument::writeString(QStringView section, QStringView key, QStringView value)
{
    if (!isValidSectionName(section) || !isValidKeyName(key))
        return false;
    QString clean = value.toString();
    clean.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(0), u' ');
    // Reading strips blanks at the ends and one pair of matching quotes; a value those would
    // change is written inside quotes so that it reads back as written (a name of only blanks
    // would otherwise read as empty and its device vanish at the next load).
    const bool quoted = !clean.isEmpty() &&
                        (isBlank(clean.front().unicode()) || isBlank(clean.back().unicode()) ||
                         (clean.size() >= 2 && (clean.front() == u'"' || clean.front() == u'\'') &&
                          clean.back() == clean.front()));
    const QByteArray encodedValue =
        quoted ? '"' + m_codePage.encode(clean) + '"' : m_codePage.encode(clean);
    const QByteArray encodedKey = m_codePage.encode(key);
    const QByteArray keyLine = encodedKey + '=' + encodedValue;

    const qsizetype sectionIndex = m_sectionIndex.value(fold(section), -1);
    // A new section goes to the end of the file. Its index is the size of m_sections before the
    // push, so it must be registered first.
    if (sectionIndex <= 0) {
        ensureLineBreakBefore(qsizetype(m_sections.size()) - 1, qsizetype(m_sections.back().lines.size()));
        Section created;
        created.lines.push_back(makeLine('[' + m_codePage.encode(section) + ']', LineKind::Header));
        created.lines.push_back(makeLine(keyLine, LineKind::Key, encodedKey.size()));
        m_sectionIndex.insert(fold(section), qsizetype(m_sections.size()));
        m_sections.push_back(std::move(created));
        return true;
    }

    Section &s = m_sections[size_t(sectionIndex)];
    if (const QList<qsizetype> *positions = keyLines(s, key)) {
        Line &line = s.lines[size_t(positions->first())];
        // A line that already reads as this value keeps its bytes, even where decoding and
        // encoding again would not give them back.
        if (line.separator >= 0 && valueOf(line) == clean)
            return true;
        // The line's own break is put back after the edit; it is empty for a last line that has
        // none.
        const QByteArray lineBreak = line.bytes.sliced(line.contentSize);
        QByteArray content;
        if (line.separator >= 0) {
            // Key spelling, indentation and the blanks after '=' are kept. In "Name =  old" the
            // separator is 5 and valueStart ends at 8, so "new" gives "Name =  new".
            qsizetype valueStart = line.separator + 1;
            while (valueStart < line.contentSize && isBlankByte(line.bytes[valueStart]))
                ++valueStart;
            content = line.bytes.first(valueStart) + encodedValue;
        } else {
            // A key without '=' gets one at its end. The offset must be taken here, before
            // contentSize changes to the new length.
            line.separator = line.contentSize;
            content = line.bytes.first(line.contentSize) + '=' + encodedValue;
        }
        line.bytes = content + lineBreak;
        line.contentSize = content.size();
        return true;
    }

    // A new key goes right after the last one, ahead of trailing blank and comment lines. With the
    // header at 0, a key at 1 and a blank line at 2, it is inserted at 2; without any key it
    // follows the header at 1. The keyLines() call above has already built keyIndex, which is
    // extended below.
    const qsizetype last = lastKeyLine(s);
    const qsizetype position = last < 0 ? 1 : last + 1;
    ensureLineBreakBefore(sectionIndex, position);
    s.lines.insert(s.lines.begin() + position, makeLine(keyLine, LineKind::Key, encodedKey.size()));
    // No key line follows the insertion point, so the indexed positions stay valid.
    (*s.keyIndex)[fold(key)] = QList<qsizetype>{position};
    s.lastKey = position;
    return true;
}

bool IniDocument::writeInteger(QStringView section, QStringView key, qint32 value)
{
    return writeString(section, key, QString::number(value));
}

// Removes every line with this key in the section found; if only the first went, a duplicate
// behind it would become the value read.
void IniDocument::deleteKey(QStringView section, QStringView key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const QList<qsizetype> *positions = keyLines(*s, key);
    if (!positions)
        return;
    for (qsizetype position : *positions) {
        Line &line = s->lines[size_t(position)];
        // The entry is emptied, not erased: erasing would shift the later lines and make the
        // positions in keyIndex wrong. Without bytes it adds nothing to toBytes().
        line = Line();
        line.kind = LineKind::Deleted;
        if (position == s->lastKey)
            s->lastKey = -2;
    }
    // This ends the life of `positions`, so it has to follow the loop.
    s->keyIndex->remove(fold(key));
}

} // namespace korvi
