// The interface's languages: which one the program chooses, --lang, and the windows beside the
// main window in Traditional Chinese (chosen by the locale, as a user's LANG=zh_TW.UTF-8 does)
// with the main window's own captions as they are in English.

#include "app/commandline.h"
#include "app/runfeatures.h"
#include "core/language.h"
#include "health/sitehealth.h"
#include "mqtt/healthtopics.h"
#include "mqtt/sitewatch.h"
#include "survey/locator.h"
#include "survey/surveyfile.h"
#include "support/partstexts.h"
#include "support/userinput.h"
#include "support/windowtexts.h"
#include "views/viewsfixture.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStandardPaths>


using namespace viewstest;
using korvi::UiLanguage;

namespace {

QStringList untranslatedIn(QWidget *root)
{
    QStringList found;
    for (const auto &[where, text] : testsupport::visibleTexts(root)) {
        if (testsupport::untranslated(text))
            found << where + QStringLiteral(": ") + text;
    }
    return found;
}

// Whether a message put together of parts (a translated frame around an error from below, a
// reason) still holds an English part: what is left of it without its Chinese, its quotations
// and file names reads as English.
bool englishLeftIn(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("「[^」]*」|\"[^\"]*\""));
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    text.remove(quoted);
    text.replace(cjk, QStringLiteral(" "));
    return testsupport::untranslated(text);
}

// The texts of the main window's own controls, by control.
QMap<QString, QString> captions(QWidget *window)
{
    QMap<QString, QString> byControl;
    for (const auto &[where, text] : testsupport::visibleTexts(window)) {
        if (!where.endsWith(u' '))
            byControl[where] += text + u'|';
    }
    return byControl;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void chooseLanguage_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Taiwan's locale") << "" << "" << "zh_TW.UTF-8" << true;
        QTest::newRow("Hong Kong") << "" << "" << "zh_HK.UTF-8" << true;
        QTest::newRow("Hant script") << "" << "" << "zh_Hant_TW" << true;
        QTest::newRow("Simplified Chinese") << "" << "" << "zh_CN.UTF-8" << false;
        QTest::newRow("C locale") << "" << "" << "C.UTF-8" << false;
        QTest::newRow("none") << "" << "" << "" << false;
        QTest::newRow("setting over locale") << "" << "en" << "zh_TW.UTF-8" << false;
        QTest::newRow("setting Chinese") << "" << "zh_TW" << "en_US.UTF-8" << true;
        QTest::newRow("--lang over setting") << "zh_TW" << "en" << "C" << true;
        QTest::newRow("--lang en over all") << "en" << "zh_TW" << "zh_TW.UTF-8" << false;
        QTest::newRow("a setting no language") << "" << "fr" << "zh_TW" << true;
    }
    void chooseLanguage()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, setting);
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        QCOMPARE(korvi::chooseLanguage(commandLine, setting, locale) == UiLanguage::TraditionalChinese, chinese);
    }

    // --lang comes out of the arguments, so no mode's own options see it; a bad one is refused.
    void langOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none") << QStringList{"p", "a.ini"} << true << "" << QStringList{"p", "a.ini"};
        QTest::newRow("two words") << QStringList{"p", "--lang", "zh-TW", "a.ini"} << true << "zh_TW"
                                   << QStringList{"p", "a.ini"};
        QTest::newRow("one word") << QStringList{"p", "--headless", "--lang=en", "a.ini"} << true << "en"
                                  << QStringList{"p", "--headless", "a.ini"};
        QTest::newRow("no language") << QStringList{"p", "--lang", "fr"} << false << "" << QStringList{};
        QTest::newRow("no value") << QStringList{"p", "--lang"} << false << "" << QStringList{};
    }
    void langOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QStringList, left);
        QList<QByteArray> bytes;
        QList<char *> argv;
        for (const QString &a : arguments)
            bytes << a.toUtf8();
        for (QByteArray &b : bytes)
            argv << b.data();
        argv << nullptr;
        int argc = int(arguments.size());
        QString got, error;
        QCOMPARE(korvi::takeLanguageOption(argc, argv.data(), &got, &error), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(got, code);
        QStringList rest;
        for (int i = 0; i < argc; ++i)
            rest << QString::fromUtf8(argv[i]);
        QCOMPARE(rest, left);
        QCOMPARE(argv[argc], nullptr);
    }

    // A report in another language leaves the open windows as they were: a dialog's button keeps
    // the caption it was given (Qt's button boxes reset theirs on a change of language).
    void scopeLeavesWindowsAlone()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons.button(QDialogButtonBox::Ok)->setText(QStringLiteral("寫出報告…"));
        buttons.show();
        const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
        {
            const korvi::LanguageScope english(UiLanguage::English);
            QCOMPARE(korvi::currentLanguage(), UiLanguage::English);
            QCOMPARE(QCoreApplication::translate("QObject", "Survey report"), QStringLiteral("Survey report"));
        }
        QCOMPARE(korvi::currentLanguage(), UiLanguage::TraditionalChinese);
        QCOMPARE(QCoreApplication::translate("QObject", "Survey report"), QStringLiteral("勘查報告"));
        QCoreApplication::processEvents();
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("寫出報告…"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
    }

    // What the program publishes reads the same in every language: a health alert's figures are
    // Chinese on the screen and English on the broker.
    void publishedAlertsInEnglish()
    {
        korvi::HealthAlert alert;
        alert.kind = korvi::AlertKind::LinkLost;
        alert.now = 30;
        QCOMPARE(alert.figures(), QStringLiteral("連線中斷 30 秒"));
        const QByteArray payload = korvi::HealthTopics::alertsPayload({alert}, 0);
        QVERIFY2(payload.contains("\"figures\":\"link down for 30 s\""), payload.constData());
        QCOMPARE(alert.figures(), QStringLiteral("連線中斷 30 秒"));
    }

    // The map menu's Language submenu keeps the choice in the settings file, for the next start.
    void languageMenuKeepsTheChoice()
    {
        QTemporaryDir dir;
        const QString layout = writeLayout(dir, "site.ini", {600, 400}, {{QStringLiteral("廚房"), "3", {100, 120}}});
        ViewsWindow w;
        korvi::addRunFeatures(*w.window);
        QVERIFY(w.open(layout));
        const auto choose = [&w](const QString &entry) {
            QMenu *menu = w.rightClick({500, 350});
            QMenu *languages = menu ? menu->findChild<QMenu *>(QStringLiteral("languageMenu")) : nullptr;
            if (!languages)
                return false;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(languages->menuAction()).center());
            if (!QTest::qWaitFor([languages] { return languages->isVisible(); }, 3000))
                return false;
            const bool chosen = ViewsWindow::choose(languages, entry);
            QTest::qWait(0);
            return chosen;
        };
        QVERIFY(choose(QStringLiteral("English")));
        QTRY_COMPARE(korvi::languageSetting(), QStringLiteral("en"));
        QVERIFY(choose(QStringLiteral("依系統語系（繁體中文）")));
        QTRY_COMPARE(korvi::languageSetting(), QString());
        QVERIFY(choose(QStringLiteral("繁體中文")));
        QTRY_COMPARE(korvi::languageSetting(), QStringLiteral("zh_TW"));
        // Spoken from the next start: this one stays as it started.
        QCOMPARE(korvi::currentLanguage(), UiLanguage::TraditionalChinese);
        QVERIFY(korvi::setLanguageSetting(QString()));

        // A settings file that cannot be written (a folder in its place): said, nothing changed.
        const QString settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                     QStringLiteral("/korvi-signal-test/korvi-signal-test.ini");
        const QString kept = settingsFile + QStringLiteral(".kept");
        QFile::remove(kept);
        QVERIFY(!QFile::exists(settingsFile) || QFile::rename(settingsFile, kept));
        QVERIFY(QDir().mkpath(settingsFile));
        w.dialogs->errors.clear();
        QVERIFY(choose(QStringLiteral("English")));
        QTRY_COMPARE(w.dialogs->errors.size(), 1);
        QVERIFY2(w.dialogs->errors.first().contains(settingsFile), qPrintable(w.dialogs->errors.first()));
        QVERIFY(QDir(settingsFile).removeRecursively());
        QVERIFY(!QFile::exists(kept) || QFile::rename(kept, settingsFile));
        QCOMPARE(korvi::languageSetting(), QString());
    }

    // Messages made below the windows and shown in them, in the language: a survey file's load
    // errors and what it leaves out, the locator's reasons, the watch's "not heard".
    void messagesInChinese()
    {
        const QList<korvi::SurveyReader> readers{{1, QStringLiteral("廚房")}};
        const korvi::SurveyLoad foreign = korvi::parseSurveyFile("point;x;y\n1;2;3\n", readers);
        QCOMPARE(foreign.failure, korvi::SurveyLoadFailure::NotASurveyFile);
        const korvi::SurveyLoad cut = korvi::parseSurveyFile(
            korvi::kPointsOnlySurveyHeader + QByteArray("\n1,10,10,2026-12-16T09:00:00.000+01:00,1,客廳,150,2\n2,1"), readers);
        QCOMPARE(cut.failure, korvi::SurveyLoadFailure::None);
        QTemporaryDir dir;
        const korvi::SurveyLoad folder = korvi::loadSurveyFile(dir.path(), readers);
        QCOMPARE(folder.failure, korvi::SurveyLoadFailure::Unreadable);
        const QStringList texts = QStringList{foreign.error, folder.error, korvi::SiteHearing::notHeardText(65000),
                                              korvi::tagPositionReasonText(QStringLiteral("not heard by any reader"))} +
                                  cut.skipped + cut.damaged;
        QVERIFY(!cut.skipped.isEmpty() && !cut.damaged.isEmpty());
        QStringList english;
        for (const QString &text : texts) {
            if (englishLeftIn(text))
                english << text;
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }

    // Under zh_TW every text of the map menu and of the windows it opens is Chinese or one of the
    // main window's own; the main window's own captions are exactly those of English.
    void windowsInChinese()
    {
        QCOMPARE(korvi::currentLanguage(), UiLanguage::TraditionalChinese);
        QTemporaryDir dir;
        const QString layout = writeLayout(dir, "site.ini", {600, 400},
                                           {{QStringLiteral("廚房"), "127.0.0.1:1", {100, 120}},
                                            {QStringLiteral("客廳"), "3", {300, 200}}});
        QVERIFY(!layout.isEmpty());

        QMap<QString, QString> english;
        {
            const korvi::LanguageScope inEnglish(UiLanguage::English);
            ViewsWindow plain;
            QVERIFY(plain.open(layout));
            english = captions(plain.window.get());
        }
        ViewsWindow w;
        // The program's own listeners beside the fixture's views (their menu entries come twice).
        korvi::addRunFeatures(*w.window);
        QVERIFY(w.open(layout));
        const QMap<QString, QString> chinese = captions(w.window.get());
        QStringList changed;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (chinese.value(it.key()) != it.value())
                changed << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" → ") + chinese.value(it.key());
        }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("訊號測試工具"));

        // The map menu and its submenus.
        QMenu *menu = w.rightClick({500, 350});
        QVERIFY(menu);
        QStringList found = untranslatedIn(menu);
        for (QMenu *sub : menu->findChildren<QMenu *>())
            found << untranslatedIn(sub);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY(menu->findChild<QMenu *>(QStringLiteral("languageMenu")));

        // The windows the menu opens, each chosen as a user does.
        const QStringList entries{QStringLiteral("涵蓋範圍圖"), QStringLiteral("讀取器表"), QStringLiteral("序列埠…"),
                                  QStringLiteral("在網路上分享…"), QStringLiteral("區域…"),
                                  QStringLiteral("場域健康…")};
        for (const QString &entry : entries) {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                menu = w.rightClick({500, 350});
            QVERIFY2(ViewsWindow::choose(menu, entry), qPrintable(entry));
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        // A reader's signal history, from the menu over its marker.
        QVERIFY(ViewsWindow::choose(w.rightClick({110, 130}), QStringLiteral("廚房 的訊號歷程")));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The predicted coverage, from its button in the coverage window.
        QWidget *coverage = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("coverageWindow") && top->isVisible())
                coverage = top;
        }
        QVERIFY(coverage);
        // Compared with a file that is no survey: the file dialog's filter and the refusal speak
        // the language, the file's own error in it too.
        const QString foreign = QDir(dir.path()).filePath(QStringLiteral("other.csv"));
        {
            QFile file(foreign);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("point;x;y\n1;2;3\n") > 0);
        }
        w.dialogs->answers = {foreign};
        userinput::click(coverage->findChild<QPushButton *>(QStringLiteral("coverageCompare")));
        QCOMPARE(w.dialogs->errors.size(), 1);
        QVERIFY2(!englishLeftIn(w.dialogs->errors[0]), qPrintable(w.dialogs->errors[0]));
        QVERIFY2(!testsupport::untranslated(w.dialogs->calls.last().filter), qPrintable(w.dialogs->calls.last().filter));
        auto *predicted = coverage->findChild<QPushButton *>(QStringLiteral("coveragePredicted"));
        QVERIFY(predicted);
        userinput::click(predicted);
        QTest::qWait(0);
        int windows = 0;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == w.window.get() || !top->isVisible() || qobject_cast<QMenu *>(top))
                continue;
            ++windows;
            const QStringList left = untranslatedIn(top);
            QVERIFY2(left.isEmpty(), qPrintable(top->objectName() + u'\n' + left.join(u'\n')));
        }
        QVERIFY2(windows >= 7, qPrintable(QString::number(windows)));
    }
};

int main(int argc, char *argv[])
{
    // Settings of its own, so the language chosen in the menu never reaches the user's, also when
    // the test is run by hand; and zh_TW as a user's locale asks for it, through the program's
    // own choice at start-up.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("LC_ALL", "zh_TW.UTF-8");
    korvi::setRequestedLanguage(QString());
    QApplication app(argc, argv);
    TestTranslation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
