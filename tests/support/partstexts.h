#pragma once

// The texts the main window's own controls and dialogs are given: the system's own, the same in
// every language. Translation checks pass over them; nothing beside the window may change them.

#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace testsupport {

inline const QSet<QString> &partsTexts()
{
    static const QSet<QString> texts{
        QStringLiteral("訊號測試工具"), QStringLiteral("NEW"), QStringLiteral("LOAD INI FILE"),
        QStringLiteral("LOAD MAP"), QStringLiteral("TAG 1："), QStringLiteral("TAG 2："),
        QStringLiteral("TAG 1"), QStringLiteral("TAG 2"), QStringLiteral("Start"), QStringLiteral("Stop"),
        QStringLiteral("Save"), QStringLiteral("Edit"), QStringLiteral("Cancel"),
        // The message of a file the window does not find.
        QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given."),
    };
    return texts;
}

// True when `text` reads as an English text a translation left out: words of three or more Latin
// letters and no Chinese character, after the Parts' texts, names of things that stay as they
// are (TAG, COM, MQTT, URL…) and file paths are taken out.
inline bool untranslated(QString text)
{
    if (text.trimmed().isEmpty() || partsTexts().contains(text))
        return false;
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    if (text.contains(cjk))
        return false;
    static const QRegularExpression kept(QStringLiteral(
        "\\b(TAG|COM\\d*|MQTT|mqtts?|URL|USB|ID|PNG|PDF|JPEG|BMP|RMS|SHA|JSON|KORVI_\\w+|korvi\\S*|Start|Stop|Save|"
        "Cancel|Esc|Enter|Ctrl|Tab|px|Broker|English|LAYOUT|LOAD|MAP|INI|FILE|NEW|p90)\\b|\\S*[/\\\\.]\\S*"));
    text.remove(kept);
    for (const QString &t : partsTexts())
        text.remove(t);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return text.contains(word);
}

} // namespace testsupport
