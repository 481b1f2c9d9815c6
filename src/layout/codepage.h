#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace korvi {

// The 8-bit text encoding of layout files, the "layout code page". On Windows these files are
// written in the system's ANSI code page; Linux has none, so the code page is chosen by name
// (environment variable KORVI_CODEPAGE, e.g. CP950 or CP1252) and is UTF-8 otherwise.
//
// UTF-8 is converted by Qt; every other code page by glibc's iconv, which knows the Windows
// tables under their usual names (CP950 = Big5 with the Microsoft extensions, CP1252, ...).
// Only ASCII-compatible code pages are accepted: the INI syntax characters and line breaks
// must be the plain ASCII bytes in every line, so lines can be cut before they are decoded.
//
// Conversion never fails: an invalid byte decodes to U+FFFD, a character the code page cannot
// hold encodes to '?' (as Windows does). A CodePage is a cheap, thread-safe value.
class CodePage
{
public:
    static constexpr const char *kEnvironmentVariable = "KORVI_CODEPAGE";

    static CodePage utf8();

    // Accepts the usual names and aliases, letter case ignored: "CP950", "Big5", "windows-950",
    // "ms950", "cp1252", "windows-1252", "UTF-8", "CP65001", ... Returns nothing (and an error
    // text) for unknown names and for encodings that are not ASCII-compatible (UTF-16, EBCDIC).
    static std::optional<CodePage> fromName(const QString &name, QString *error = nullptr);

    // The code page named by KORVI_CODEPAGE, or UTF-8 when the variable is unset or empty.
    // An unusable name gives UTF-8 and a warning text, which the caller shows on stderr.
    static CodePage fromEnvironment(QString *warning = nullptr);

    // The name as given (trimmed), or "UTF-8".
    QString name() const;
    bool isUtf8() const;

    QString decode(QByteArrayView bytes) const;
    // *lossless is set to false when a character had to be replaced by '?'.
    QByteArray encode(QStringView text, bool *lossless = nullptr) const;

    // The characters of a text that the code page cannot hold (each once, in the order they
    // first appear); empty when the text survives writing and reading back unchanged.
    QString unholdableCharacters(QStringView text) const;
    // The text with every character the code page cannot hold replaced by `replacement`.
    QString withHoldableCharacters(QStringView text, QChar replacement) const;

    struct Private;

private:
    explicit CodePage(std::shared_ptr<Private> d);
    std::shared_ptr<Private> m_d;
};

} // namespace korvi
