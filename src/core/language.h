#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace korvi {

// The languages of the interface. Texts beside the main window's own controls go through Qt's
// translation; the window's own captions are the same in every language.
enum class UiLanguage { English, TraditionalChinese };
// Every language of the interface, in the order they are offered.
inline constexpr std::array<UiLanguage, 2> kUiLanguages{UiLanguage::English, UiLanguage::TraditionalChinese};

// "en" or "zh_TW": the names --lang and the settings file use.
QString languageCode(UiLanguage language);
// The language's own name, as a menu or a report dialog offers it ("English", "繁體中文").
QString languageName(UiLanguage language);
// Reads "en" or "zh_TW" (also "zh-TW", any case); false when it is neither.
bool parseLanguageCode(const QString &code, UiLanguage *language);

// The language a POSIX locale name asks for ("zh_TW.UTF-8", "zh_HK", "zh_Hant_TW"): Traditional
// Chinese for Taiwan, Hong Kong, Macau and zh_Hant, English for every other.
UiLanguage languageOfLocale(const QString &localeName);
// The locale that names the messages' language: the first set of LC_ALL, LC_MESSAGES and LANG.
QString messagesLocaleName();

// Which language the program speaks: --lang (empty when not given) over the user's setting
// (empty: follow the locale) over the locale.
UiLanguage chooseLanguage(const QString &commandLine, const QString &setting, const QString &localeName);

// The user's choice in the settings file: "en", "zh_TW", or empty to follow the locale.
QString languageSetting();
// False with *error when the settings file cannot be written.
bool setLanguageSetting(const QString &code, QString *error = nullptr);

// What --lang asked for, taken before the program reads its other options; empty when not given.
// Every application object the program makes installs the chosen language's translators as it
// starts, so each mode (the window, --headless, --help) speaks it.
void setRequestedLanguage(const QString &code);

// The language the running program speaks (set when its application object started).
UiLanguage currentLanguage();

// Installs the translators of `language` in the application (the program's own texts and Qt's
// own dialogs), replacing those of the language before. English installs none.
void installLanguage(UiLanguage language);

// Speaks another language for as long as it lives (a report written in the customer's language),
// then the one before again.
class LanguageScope
{
public:
    explicit LanguageScope(UiLanguage language);
    ~LanguageScope();
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

private:
    UiLanguage m_before;
};

} // namespace korvi
