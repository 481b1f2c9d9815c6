#include "core/language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include <memory>

namespace korvi {

namespace {

QString g_requested;
UiLanguage g_current = UiLanguage::English;
// The translators installed for g_current: the program's own texts and Qt's (dialog buttons).
std::unique_ptr<QTranslator> g_program;
std::unique_ptr<QTranslator> g_qt;

// The user's settings file, the one QSettings(IniFormat, UserScope, "korvi-signal-test", ...) opens
// elsewhere, named by its path: read as every application object starts, it must not fix
// QSettings' own user folder before a program (or a test) has set XDG_CONFIG_HOME.
QSettings userSettings()
{
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/korvi-signal-test/korvi-signal-test.ini"),
                     QSettings::IniFormat);
}

const QString kLanguageKey = QStringLiteral("Interface/Language");

void removeTranslators()
{
    for (std::unique_ptr<QTranslator> *t : {&g_program, &g_qt}) {
        if (*t)
            QCoreApplication::removeTranslator(t->get());
        t->reset();
    }
}

// Holds back the LanguageChange that installing a translator sends to the application while a
// scope swaps them for a moment: the widgets keep the texts they show (a dialog's buttons would
// otherwise go back to their standard captions).
class LanguageChangeHold : public QObject
{
public:
    LanguageChangeHold()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange;
    }
};

// Each application object speaks the language chosen as it starts.
void installChosenLanguage()
{
    installLanguage(chooseLanguage(g_requested, languageSetting(), messagesLocaleName()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installChosenLanguage)

QString languageCode(UiLanguage language)
{
    return language == UiLanguage::TraditionalChinese ? QStringLiteral("zh_TW") : QStringLiteral("en");
}

QString languageName(UiLanguage language)
{
    return language == UiLanguage::TraditionalChinese ? QStringLiteral("繁體中文") : QStringLiteral("English");
}

bool parseLanguageCode(const QString &code, UiLanguage *language)
{
    const QString c = code.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (c == QLatin1String("en")) {
        *language = UiLanguage::English;
        return true;
    }
    if (c == QLatin1String("zh_tw")) {
        *language = UiLanguage::TraditionalChinese;
        return true;
    }
    return false;
}

UiLanguage languageOfLocale(const QString &localeName)
{
    // "zh_TW.UTF-8@euro" → "zh_tw"; the script or the region decides between the two Chinese.
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).toLower();
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.value(0) != QLatin1String("zh"))
        return UiLanguage::English;
    for (const QString &p : parts.mid(1)) {
        if (p == QLatin1String("tw") || p == QLatin1String("hk") || p == QLatin1String("mo") ||
            p == QLatin1String("hant"))
            return UiLanguage::TraditionalChinese;
    }
    return UiLanguage::English;
}

QString messagesLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

UiLanguage chooseLanguage(const QString &commandLine, const QString &setting, const QString &localeName)
{
    UiLanguage language;
    if (parseLanguageCode(commandLine, &language))
        return language;
    if (parseLanguageCode(setting, &language))
        return language;
    return languageOfLocale(localeName);
}

QString languageSetting()
{
    return userSettings().value(kLanguageKey).toString();
}

bool setLanguageSetting(const QString &code, QString *error)
{
    QSettings settings = userSettings();
    if (code.isEmpty())
        settings.remove(kLanguageKey);
    else
        settings.setValue(kLanguageKey, code);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QCoreApplication::translate("korvi::Language", "%1 cannot be written")
                         .arg(settings.fileName());
        return false;
    }
    return true;
}

void setRequestedLanguage(const QString &code)
{
    g_requested = code;
}

UiLanguage currentLanguage()
{
    return g_current;
}

void installLanguage(UiLanguage language)
{
    removeTranslators();
    g_current = language;
    if (language == UiLanguage::English || !QCoreApplication::instance())
        return;
    g_program = std::make_unique<QTranslator>();
    if (g_program->load(QStringLiteral(":/i18n/korvi-signal-test_zh_TW.qm")))
        QCoreApplication::installTranslator(g_program.get());
    else
        g_program.reset();
    // Qt's own texts (dialog buttons, the file dialog), from Debian's qt6-translations-l10n.
    g_qt = std::make_unique<QTranslator>();
    if (g_qt->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(g_qt.get());
    else
        g_qt.reset();
}

LanguageScope::LanguageScope(UiLanguage language) : m_before(g_current)
{
    if (language != m_before) {
        const LanguageChangeHold hold;
        installLanguage(language);
    }
}

LanguageScope::~LanguageScope()
{
    if (g_current != m_before) {
        const LanguageChangeHold hold;
        installLanguage(m_before);
    }
}

} // namespace korvi
