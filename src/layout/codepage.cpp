#include "layout/codepage.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace korvi {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const size_t kIconvFailed = static_cast<size_t>(-1);

// QString's code units in the host byte order.
const char *utf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

struct CodePage::Private
{
    QString name;
    bool utf8 = true;
    // iconv descriptors carry conversion state and must not be used by two threads at once.
    std::mutex mutex;
    iconv_t toUnicode = kNoConverter;
    iconv_t fromUnicode = kNoConverter;

    Private() = default;
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;
    ~Private()
    {
        if (toUnicode != kNoConverter)
            iconv_close(toUnicode);
        if (fromUnicode != kNoConverter)
            iconv_close(fromUnicode);
    }

    QString decodeIconv(QByteArrayView bytes)
    {
        std::lock_guard lock(mutex);
        iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
        QString out;
        out.reserve(bytes.size());
        char16_t buffer[512];
        char *src = const_cast<char *>(bytes.data());
        size_t srcLeft = size_t(bytes.size());
        auto flushBuffer = [&](const char *dst) {
            out.append(QStringView(buffer, (dst - reinterpret_cast<char *>(buffer)) / 2));
        };
        while (srcLeft > 0) {
            char *dst = reinterpret_cast<char *>(buffer);
            size_t dstLeft = sizeof buffer;
            const size_t result = iconv(toUnicode, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            flushBuffer(dst);
            if (result != kIconvFailed || err == E2BIG)
                continue;
            out.append(QChar::ReplacementCharacter);
            if (err == EILSEQ) {
                // Skip one byte and go on: the next byte may well start a valid character.
                ++src;
                --srcLeft;
                iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
            } else {
                break; // EINVAL: a sequence cut off at the end of the input
            }
        }
        char *dst = reinterpret_cast<char *>(buffer);
        size_t dstLeft = sizeof buffer;
        iconv(toUnicode, nullptr, nullptr, &dst, &dstLeft);
        flushBuffer(dst);
        return out;
    }

    QByteArray encodeIconv(QStringView text, bool *lossless)
    {
        std::lock_guard lock(mutex);
        iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        out.reserve(text.size() * 2);
        char buffer[1024];
        char *src = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
        size_t srcLeft = size_t(text.size()) * 2;
        while (srcLeft > 0) {
            char *dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t result = iconv(fromUnicode, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(buffer, dst - buffer);
            if (result != kIconvFailed || err == E2BIG)
                continue;
            // A character the code page cannot hold, or a lone surrogate: '?' as Windows writes.
            if (lossless)
                *lossless = false;
            out.append('?');
            if (err != EILSEQ)
                break; // EINVAL: a high surrogate at the very end
            const qsizetype unit = (text.size() * 2 - qsizetype(srcLeft)) / 2;
            const bool pair =
                unit + 1 < text.size() && text[unit].isHighSurrogate() && text[unit + 1].isLowSurrogate();
            const size_t skip = pair ? 4 : 2;
            src += skip;
            srcLeft -= skip;
            iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
        }
        // Stateful encodings return to their initial shift state at the end of each text.
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(fromUnicode, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        return out;
    }
};

CodePage::CodePage(std::shared_ptr<Private> d) : m_d(std::move(d)) {}

CodePage CodePage::utf8()
{
    static const std::shared_ptr<Private> shared = [] {
        auto d = std::make_shared<Private>();
        d->name = QStringLiteral("UTF-8");
        d->utf8 = true;
        return d;
    }();
    return CodePage(shared);
}

std::optional<CodePage> CodePage::fromName(const QString &name, QString *error)
{
    const QString trimmed = name.trimmed();
    const QString upper = trimmed.toUpper();
    if (upper == u"UTF-8" || upper == u"UTF8" || upper == u"CP65001")
        return utf8();

    auto fail = [&](const QString &reason) -> std::optional<CodePage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (trimmed.isEmpty())
        return fail(QStringLiteral("empty code page name"));

    // glibc knows "CP950" and "CP1252"; Windows and Java spell them "windows-950", "ms950".
    QStringList candidates{trimmed};
    static const QRegularExpression windowsName(QStringLiteral("^(?:windows|x-windows|ms|x-ms)-?(\\d+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = windowsName.match(trimmed);
    if (match.hasMatch())
        candidates << QStringLiteral("CP") + match.captured(1);

    auto d = std::make_shared<Private>();
    d->name = trimmed;
    d->utf8 = false;
    for (const QString &candidate : std::as_const(candidates)) {
        const QByteArray iconvName = candidate.toLatin1();
        d->toUnicode = iconv_open(utf16Name(), iconvName.constData());
        d->fromUnicode = iconv_open(iconvName.constData(), utf16Name());
        if (d->toUnicode != kNoConverter && d->fromUnicode != kNoConverter)
            break;
        if (d->toUnicode != kNoConverter)
            iconv_close(d->toUnicode);
        if (d->fromUnicode != kNoConverter)
            iconv_close(d->fromUnicode);
        d->toUnicode = d->fromUnicode = kNoConverter;
    }
    if (d->toUnicode == kNoConverter)
        return fail(QStringLiteral("unknown code page \"%1\"").arg(trimmed));

    // The file syntax is cut on ASCII bytes, so ASCII must stay ASCII both ways.
    QByteArray ascii;
    for (int c = 0x09; c < 0x7f; ++c) {
        if (c == 0x09 || c == 0x0a || c == 0x0d || c >= 0x20)
            ascii.append(char(c));
    }
    bool lossless = true;
    const QString asText = QString::fromLatin1(ascii);
    if (d->encodeIconv(asText, &lossless) != ascii || !lossless || d->decodeIconv(ascii) != asText)
        return fail(QStringLiteral("code page \"%1\" is not ASCII-compatible").arg(trimmed));
    // 7-bit encodings (ISO-2022, UTF-7, HZ) spell other characters with ASCII bytes and shift
    // states, which does not survive cutting a file into lines.
    for (QStringView probe : {u"\u00e9", u"\u4e2d", u"\u20ac", u"\u0416"}) {
        const QByteArray bytes = d->encodeIconv(probe, &lossless);
        if (lossless && isAscii(QByteArrayView(bytes)))
            return fail(QStringLiteral("code page \"%1\" is a 7-bit encoding").arg(trimmed));
        lossless = true;
    }
    return CodePage(std::move(d));
}

CodePage CodePage::fromEnvironment(QString *warning)
{
    const QString value = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (value.isEmpty())
        return utf8();
    QString error;
    if (std::optional<CodePage> page = fromName(value, &error))
        return *page;
    if (warning) {
        *warning = QStringLiteral("%1: %2; layout files are read and written as UTF-8")
                       .arg(QLatin1StringView(kEnvironmentVariable), error);
    }
    return utf8();
}

QString CodePage::name() const
{
    return m_d->name;
}

bool CodePage::isUtf8() const
{
    return m_d->utf8;
}

QString CodePage::decode(QByteArrayView bytes) const
{
    // Layout files are mostly ASCII, and every accepted code page agrees on it.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (m_d->utf8)
        return QString::fromUtf8(bytes);
    return m_d->decodeIconv(bytes);
}

QByteArray CodePage::encode(QStringView text, bool *lossless) const
{
    if (lossless)
        *lossless = true;
    if (isAscii(text))
        return text.toLatin1();
    if (m_d->utf8) {
        QByteArray out = text.toUtf8();
        if (lossless) {
            // Lone surrogates are the only thing UTF-8 cannot carry.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i;
                else if (text[i].isSurrogate())
                    *lossless = false;
            }
        }
        return out;
    }
    return m_d->encodeIconv(text, lossless);
}

namespace {

// Calls `each` with every character of a text: a surrogate pair is one character.
template <typename Each> void forEachCharacter(QStringView text, Each each)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
        each(text.mid(i, length));
        i += length;
    }
}

} // namespace

QString CodePage::unholdableCharacters(QStringView text) const
{
    QString found;
    if (isAscii(text))
        return found;
    forEachCharacter(text, [&](QStringView c) {
        bool lossless = true;
        const QByteArray bytes = encode(c, &lossless);
        // A best-fit mapping would pass the encoder but read back as another character.
        if ((!lossless || decode(bytes) != c) && !found.contains(c))
            found += c;
    });
    return found;
}

QString CodePage::withHoldableCharacters(QStringView text, QChar replacement) const
{
    if (isAscii(text))
        return text.toString();
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](QStringView c) {
        bool lossless = true;
        const QByteArray bytes = encode(c, &lossless);
        if (lossless && decode(bytes) == c)
            out += c;
        else
            out += replacement;
    });
    return out;
}

} // namespace korvi
