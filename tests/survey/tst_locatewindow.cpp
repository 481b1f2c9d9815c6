// Tag positions on the map as a user meets them: switched on from the map menu, a replay of a
// recording shows TAG 1's dot where its readers put it, moves it when they hear it otherwise,
// hides it once no reader hears the tag, and the menu switches it off again.
#include "record/simfixture.h"
#include "support/scripteddialogs.h"
#include "support/userinput.h"

#include "app/frmmain.h"
#include "record/recordformat.h"
#include "record/recordingcontrol.h"
#include "survey/locatecontrol.h"
#include "survey/locatingerrorpicture.h"
#include "survey/coveragewindow.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QScrollArea>
#include <QRegularExpression>
#include <QTest>

using namespace recordtest;

namespace {

constexpr qint64 kT0 = 1798794000000;

// Four readers round a square of 10 m (30 px/m), their markers' centres at 100 and 400.
QString writeSquare(const QTemporaryDir &dir)
{
    QByteArray ini = "[KORVI]\nPixelsPerMetre=30\n";
    const QPoint corners[] = {{84, 84}, {384, 84}, {84, 384}, {384, 384}};
    for (int i = 0; i < 4; ++i)
        ini += QStringLiteral("[KORVI00%1]\nName=R%1\nCommunication=127.0.0.1:%2\nTop=%3\nLeft=%4\nType=1\n")
                   .arg(i + 1)
                   .arg(refusingPort())
                   .arg(corners[i].y())
                   .arg(corners[i].x())
                   .toUtf8();
    ini += "[TAG01]\n01=" + kTag1 + "\n[TAG02]\n01=" + kTag2 + "\n";
    const QString path = dir.filePath(QStringLiteral("square.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ini);
    return path;
}

// 0-8 s: every reader hears TAG 1 at 150 (the centre); 8-16 s: reader 1 at 200, the others at
// 130 (near reader 1); then only TAG 2 is heard until 30 s.
QString writeRecording(const QTemporaryDir &dir)
{
    korvi::RecordFormatter format;
    QByteArray text = korvi::RecordFormatter::header();
    korvi::RunStarted start;
    start.time = {0, kT0};
    start.tag1 = QString::fromLatin1(kTag1);
    start.tag2 = QString::fromLatin1(kTag2);
    for (int slot = 1; slot <= 4; ++slot)
        start.devices.append({slot, QStringLiteral("R%1").arg(slot), 1, QStringLiteral("127.0.0.1:1")});
    text += format.runStarted(start);
    for (int slot = 1; slot <= 4; ++slot)
        text += format.linkChanged({{quint32(5), kT0 + 5}, slot, korvi::LinkState::Connected});
    for (int ms = 100; ms < 30000; ms += 100)
        for (int slot = 1; slot <= 4; ++slot) {
            const korvi::EventTime t{quint32(ms + slot), kT0 + ms + slot};
            if (ms < 16000)
                text += format.reading({t, slot, 1, kTag1, ms < 8000 ? 150 : slot == 1 ? 200 : 130, 5});
            else
                text += format.reading({t, slot, 2, kTag2, 120, 4});
        }
    text += format.runStopped({{30000, kT0 + 30000}});
    const QString path = dir.filePath(QStringLiteral("walk.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

struct LocateWindow
{
    explicit LocateWindow(const QString &layout)
    {
        w.setFileDialogs(std::make_unique<ScriptedDialogs>());
        // Before the layout, as the program adds them: the survey comes with the layout.
        survey = new korvi::SurveyController(w);
        locate = new korvi::LocateControl(w, survey);
        w.OpenLayoutAtStart(layout);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    ~LocateWindow()
    {
        if (w.isRunning())
            userinput::click(w.btnStart);
    }
    // Right-clicks the map and clicks the entry; its check state before the click.
    std::optional<bool> fromMapMenu(const QString &text)
    {
        userinput::click(w.sclBaseView->viewport(), QPoint(5, 5), Qt::RightButton);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return std::nullopt;
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                const bool checked = a->isChecked();
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return checked;
            }
        menu->close();
        return std::nullopt;
    }
    // The floor-plan point at the centre of TAG `box`'s marker.
    QPoint markerCentre(int box) const
    {
        QWidget *m = locate->marker(box);
        return m ? w.mapToPlan(m->geometry().center()) : QPoint(-1000, -1000);
    }

    TfrmMain w;
    korvi::SurveyController *survey = nullptr;
    korvi::LocateControl *locate = nullptr;
};

double distance(QPoint a, QPoint b) { return QLineF(a, b).length(); }

} // namespace

class TestLocateWindow : public QObject
{
    Q_OBJECT
private slots:
    void replayShowsWhereTheTagIs()
    {
        QTemporaryDir dir;
        LocateWindow lw(writeSquare(dir));
        korvi::installReplay(lw.w, writeRecording(dir), 2);
        const QString entry = korvi::LocateControl::tr("Show tag positions");
        QCOMPARE(lw.fromMapMenu(entry), std::optional<bool>(false));
        QVERIFY(lw.locate->isOn());

        userinput::click(lw.w.btnStart);
        // All four hear it alike: the centre of the square, in TAG 1's marker only.
        QTRY_VERIFY_WITH_TIMEOUT(lw.locate->marker(1) && distance(lw.markerCentre(1), {250, 250}) <= 2, 15000);
        QVERIFY(!lw.locate->marker(2)); // TAG 2 is not heard yet
        QWidget *marker = lw.locate->marker(1);
        QVERIFY(marker->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(marker->toolTip().startsWith(QStringLiteral("TAG 1: 8.3 m, 8.3 m")));
        // Reader 1 louder: the dot moves towards it.
        QTRY_VERIFY_WITH_TIMEOUT(distance(lw.markerCentre(1), {100, 100}) < distance({250, 250}, {100, 100}) - 60, 15000);
        // TAG 1 no longer heard: its dot goes; TAG 2's comes.
        QTRY_VERIFY_WITH_TIMEOUT(!lw.locate->marker(1) && lw.locate->marker(2), 20000);

        // Switched off from the menu: no markers.
        QCOMPARE(lw.fromMapMenu(entry), std::optional<bool>(true));
        QVERIFY(!lw.locate->isOn());
        QVERIFY(!lw.locate->marker(1) && !lw.locate->marker(2));
        QVERIFY(!lw.w.findChild<QWidget *>(QStringLiteral("tagPosition2")));
    }

    void coverageWindowSaysTheSitesAccuracy()
    {
        // A survey of the square beside its layout: 8 x 8 points, each heard by the four readers
        // by a law of their own; located from it, the site's figures are in the coverage window.
        QTemporaryDir dir;
        const QString layout = writeSquare(dir);
        QList<korvi::SurveyPoint> points;
        const QPointF readers[] = {{100, 100}, {400, 100}, {100, 400}, {400, 400}};
        int n = 0;
        for (int y = 40; y <= 460; y += 60)
            for (int x = 40; x <= 460; x += 60) {
                korvi::SurveyPoint p;
                p.number = ++n;
                p.pos = QPoint(x, y);
                p.wallMs = kT0 + n * 1000;
                for (int slot = 1; slot <= 4; ++slot) {
                    const double d = std::max(30.0, QLineF(readers[slot - 1], QPointF(x, y)).length());
                    korvi::SurveyReading r;
                    r.slot = slot;
                    r.reader = QStringLiteral("R%1").arg(slot);
                    r.value = int(std::lround(210 - 100 * std::log10(d / 30)));
                    r.mean = r.value;
                    r.lowest = r.highest = r.value;
                    r.reports = 3;
                    p.readings.append(r);
                }
                points.append(p);
            }
        QFile survey(dir.filePath(QStringLiteral("square.survey.csv")));
        QVERIFY(survey.open(QIODevice::WriteOnly));
        survey.write(korvi::surveyFileBytes(points, 30));
        survey.close();
        LocateWindow lw(layout);
        QCOMPARE(lw.survey->points().size(), points.size());
        QVERIFY(lw.fromMapMenu(QStringLiteral("Coverage map")).has_value());
        korvi::CoverageWindow *coverage = nullptr;
        QTRY_VERIFY((coverage = lw.survey->coverageWindow()) && coverage->isVisible());
        auto *label = coverage->findChild<QLabel *>(QStringLiteral("coverageLocating"));
        QVERIFY(label);
        QRegularExpression said(QStringLiteral("^positioning on this site: median (\\d+\\.\\d) m, p90 (\\d+\\.\\d) m, from 64 points$"));
        QRegularExpressionMatch m;
        QTRY_VERIFY2_WITH_TIMEOUT((m = said.match(label->text())).hasMatch(), qPrintable(label->text()), 30000);
        QVERIFY2(m.captured(1).toDouble() < 1.0 && m.captured(1).toDouble() <= m.captured(2).toDouble(),
                 qPrintable(label->text()));

        // The map of where the error is large: every point on the plan in its error's colour (all
        // heard, none grey), with the same figures.
        userinput::click(coverage->locatingErrorsButton);
        QWidget *errors = nullptr;
        QTRY_VERIFY((errors = coverage->locatingErrorsWindow()) && errors->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(errors->findChild<QLabel *>(QStringLiteral("locatingErrorFigures"))->text(),
                                  label->text(), 30000);
        const QImage map = errors->findChild<QLabel *>(QStringLiteral("locatingErrorPicture"))->pixmap().toImage();
        const QList<QColor> bands{korvi::locatingErrorColour(0.5), korvi::locatingErrorColour(1.5),
                                  korvi::locatingErrorColour(2.5), korvi::locatingErrorColour(3.5)};
        int green = 0;
        for (const korvi::SurveyPoint &p : std::as_const(points)) {
            const QColor at = map.pixelColor(p.pos);
            QVERIFY2(bands.contains(at), qPrintable(QStringLiteral("%1,%2: %3").arg(p.pos.x()).arg(p.pos.y()).arg(at.name())));
            green += at == bands[0];
        }
        QVERIFY(green > points.size() / 2); // the median is below 1 m
    }
};

QTEST_MAIN(TestLocateWindow)
#include "tst_locatewindow.moc"
