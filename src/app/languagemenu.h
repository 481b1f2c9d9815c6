#pragma once

#include <QObject>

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

} // namespace korvi
