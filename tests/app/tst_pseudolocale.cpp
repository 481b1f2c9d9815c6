// Pseudo-localisation: a translation that makes every text of the program 40 % longer ("[Text··]")
// shows the windows beside the main window at their default sizes with no text cut and no two
// controls on top of each other, and leaves every control of the main window where it was.

#include "app/runfeatures.h"
#include "support/userinput.h"
#include "views/viewsfixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTranslator>

using namespace viewstest;

namespace {

// Every text of the program's own (not Qt's) in brackets, each line padded to 140 % of its length.
class PseudoTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QByteArray c(context);
        if (!source || !*source || !(c.startsWith("korvi::") || c == "QObject" || c == "TfrmMain" || c == "main"))
            return QString();
        QStringList lines = QString::fromUtf8(source).split(u'\n');
        for (QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const qsizetype pad = std::max<qsizetype>(0, (line.size() * 4 + 9) / 10 - 2);
            line = u'[' + line + QString(pad, QChar(0x00b7)) + u']';
        }
        return lines.join(u'\n');
    }
};

// Where each control of the main window sits, by name.
QMap<QString, QRect> controlPlaces(QWidget *window)
{
    QMap<QString, QRect> places;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
            places.insert(w->objectName(), w->geometry());
    }
    return places;
}

// The faults of one window's layout: a caption wider or taller than its control, two visible
// controls of one parent that overlap.
QStringList layoutFaults(QWidget *top)
{
    QStringList faults;
    const auto name = [](const QWidget *w) {
        return QStringLiteral("%1 %2 \"%3\"")
            .arg(w->metaObject()->className(), w->objectName(),
                 qobject_cast<const QLabel *>(w)          ? qobject_cast<const QLabel *>(w)->text()
                 : qobject_cast<const QAbstractButton *>(w) ? qobject_cast<const QAbstractButton *>(w)->text()
                                                            : QString());
    };
    QHash<QWidget *, QList<QWidget *>> byParent;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->objectName().startsWith(u"qt_"))
            continue;
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *button = qobject_cast<QAbstractButton *>(w);
        if (!label && !button)
            continue;
        // Labels of a scroll area's or a view's insides are not the window's layout.
        if (label && (label->text().isEmpty() || !label->pixmap().isNull()))
            continue;
        byParent[w->parentWidget()].append(w);
        const QSize hint = w->sizeHint();
        if (label && label->wordWrap()) {
            if (w->height() < label->heightForWidth(w->width()))
                faults << QStringLiteral("cut (height %1 < %2): %3").arg(w->height()).arg(label->heightForWidth(w->width())).arg(name(w));
        } else if (w->width() < hint.width() || w->height() < hint.height()) {
            faults << QStringLiteral("cut (%1x%2 < %3x%4): %5")
                          .arg(w->width()).arg(w->height()).arg(hint.width()).arg(hint.height()).arg(name(w));
        }
    }
    for (const QList<QWidget *> &siblings : std::as_const(byParent)) {
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                if (siblings[i]->geometry().intersects(siblings[j]->geometry()))
                    faults << QStringLiteral("overlap: %1 and %2").arg(name(siblings[i]), name(siblings[j]));
            }
        }
    }
    return faults;
}

} // namespace

class TestPseudoLocale : public QObject
{
    Q_OBJECT

    // The window with everything the program adds beside it, the layout open and the windows
    // of the map menu opened as a user opens them; the windows' faults, and the main window's
    // places.
    QStringList openWindows(const QString &layout, QMap<QString, QRect> *places)
    {
        ViewsWindow w;
        // The program's own listeners beside the fixture's views (their menu entries come twice).
        korvi::addRunFeatures(*w.window);
        if (!w.open(layout))
            return {QStringLiteral("the window did not open")};
        *places = controlPlaces(w.window.get());
        QStringList faults;
        for (const char *entry : {"Coverage map", "Reader table", "Serial ports…", "Share on the network…",
                                  "Zones…", "Site health…"}) {
            const QString text = pseudo ? m_pseudo.translate("", entry, nullptr, -1) : QString::fromUtf8(entry);
            QMenu *menu = w.rightClick({500, 350});
            bool chosen = false;
            // The entry as the menu shows it (in the pseudo language, padded).
            for (QAction *a : menu ? menu->actions() : QList<QAction *>()) {
                if (a->text().startsWith(pseudo ? u'[' + QString::fromUtf8(entry).chopped(1) : text.chopped(1))) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    chosen = true;
                    break;
                }
            }
            if (!chosen)
                faults << QStringLiteral("no entry %1").arg(text);
            QTest::qWait(0);
        }
        // The predicted coverage, from its button in the coverage window.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("coverageWindow") && top->isVisible()) {
                if (auto *predicted = top->findChild<QPushButton *>(QStringLiteral("coveragePredicted")))
                    userinput::click(predicted);
            }
        }
        QTest::qWait(0);
        int windows = 0;
        int padded = 0;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == w.window.get() || !top->isVisible() || qobject_cast<QMenu *>(top))
                continue;
            ++windows;
            for (const QLabel *l : top->findChildren<QLabel *>())
                padded += l->text().startsWith(u'[');
            for (const QString &f : layoutFaults(top))
                faults << top->objectName() + QStringLiteral(": ") + f;
        }
        if (windows < 6)
            faults << QStringLiteral("only %1 windows opened").arg(windows);
        if (pseudo && padded < 10)
            faults << QStringLiteral("only %1 labels in the pseudo language").arg(padded);
        return faults;
    }

    PseudoTranslator m_pseudo;
    bool pseudo = false;

private slots:
    // The check itself: a caption cut by a fixed size and two buttons on one place are found.
    void faultsFound()
    {
        QWidget window;
        auto *cut = new QLabel(QStringLiteral("A caption longer than its place"), &window);
        cut->setGeometry(0, 0, 40, 20);
        auto *a = new QPushButton(QStringLiteral("A"), &window);
        auto *b = new QPushButton(QStringLiteral("B"), &window);
        a->setGeometry(0, 40, 80, 30);
        b->setGeometry(60, 40, 80, 30);
        window.show();
        const QStringList faults = layoutFaults(&window);
        QCOMPARE(faults.size(), 2);
        QVERIFY(faults[0].startsWith(u"cut"));
        QVERIFY(faults[1].startsWith(u"overlap"));
    }

    void longerTextsFit()
    {
        QTemporaryDir dir;
        const QString layout = writeLayout(dir, "site.ini", {600, 400},
                                           {{QStringLiteral("Kitchen"), "127.0.0.1:1", {100, 120}},
                                            {QStringLiteral("Living room"), "3", {300, 200}}});
        QVERIFY(!layout.isEmpty());
        QMap<QString, QRect> plain;
        const QStringList english = openWindows(layout, &plain);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));

        QVERIFY(QCoreApplication::installTranslator(&m_pseudo));
        pseudo = true;
        QMap<QString, QRect> longer;
        const QStringList faults = openWindows(layout, &longer);
        QCoreApplication::removeTranslator(&m_pseudo);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QStringList moved;
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            if (longer.value(it.key()) != it.value())
                moved << it.key();
        }
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u' ')));
    }
};

QTEST_MAIN(TestPseudoLocale)
#include "tst_pseudolocale.moc"
