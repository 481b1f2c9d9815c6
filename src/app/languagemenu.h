#pragma once

#include "core/language.h"

#include <QObject>

class QComboBox;
class QMenu;

namespace korvi {

class MapWindow;

// "Language" on the map menu: follow the system's locale, English or 繁體中文, kept in the user's
// settings file and spoken from the next start (--lang still wins for one start).
class LanguageMenu : public QObject
{
    Q_OBJECT
public:
    explicit LanguageMenu(MapWindow &window);

private:
    void addMenuEntries(QMenu *menu);
    void choose(const QString &code);

    MapWindow &m_window;
};

// The language a document (survey report, certificate) is written in, for its details dialog:
// every language of the interface, the interface's own chosen.
QComboBox *makeDocumentLanguageBox(const QString &objectName);
UiLanguage chosenLanguage(const QComboBox *box);

} // namespace korvi
