/*
 * Offers the choice of the interface language in the map's menu and hands the pick to the language
 * setting, which the submenu's title says counts from the next start. Two free functions make and
 * read a combo box that picks a document's language, apart from that setting.
 */
#include "app/languagemenu.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "core/language.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>

namespace korvi {

LanguageMenu::LanguageMenu(MapWindow &window) : QObject(&window), m_window(window)
{
    m_window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) { addMenuEntries(menu); });
}

void LanguageMenu::addMenuEntries(QMenu *menu)
{
    QMenu *languages = menu->addMenu(tr("Language (from the next start)"));
    languages->setObjectName(QStringLiteral("languageMenu"));
    auto *group = new QActionGroup(languages);
    const QString setting = languageSetting();
    // Stays unset when the setting does not parse; explicitChoice is tested first below, so it is
    // not read then.
    UiLanguage chosen;
    const bool explicitChoice = parseLanguageCode(setting, &chosen);
    const auto add = [&](const QString &text, const QString &code, bool checked) {
        // The code is captured by value because the action fires after this function has returned.
        QAction *action = languages->addAction(text, this, [this, code] { choose(code); });
        action->setCheckable(true);
        action->setChecked(checked);
        action->setData(code);
        group->addAction(action);
    };
    add(tr("As the system's locale (%1)").arg(languageName(languageOfLocale(messagesLocaleName()))), QString(),
        !explicitChoice);
    for (const UiLanguage language : kUiLanguages)
        add(languageName(language), languageCode(language), explicitChoice && chosen == language);
}

void LanguageMenu::choose(const QString &code)
{
    QString error;
    if (!setLanguageSetting(code, &error)) {
        m_window.dialogs().showError(&m_window, tr("The language was not changed: %1").arg(error));
        return;
    }
}

QComboBox *makeDocumentLanguageBox(const QString &objectName)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    for (const UiLanguage l : kUiLanguages)
        box->addItem(languageName(l), int(l));
    // Without a match findData gives -1, which leaves nothing selected.
    box->setCurrentIndex(box->findData(int(currentLanguage())));
    return box;
}

UiLanguage chosenLanguage(const QComboBox *box)
{
    // With nothing selected the data is invalid and toInt gives 0, so the result is UiLanguage(0).
    return UiLanguage(box->currentData().toInt());
}

} // namespace korvi
