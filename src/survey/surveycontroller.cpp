#include "survey/surveycontroller.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "monitor/runevents.h"
#include "record/mapnote.h"
#include "session/runsession.h"
#include "survey/coveragewindow.h"
#include "survey/surveyfile.h"

#include "layout/atomicfile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QShortcut>

namespace korvi {

namespace {

constexpr int kDotSize = 18;
// Samples of a walked route come twice a second: small dots without numbers.
constexpr int kSampleDotSize = 8;

QString pointTooltip(const SurveyPoint &p)
{
    QStringList lines;
    lines << (p.route > 0 ? QObject::tr("Route %1, sample %2").arg(p.route).arg(p.number)
                          : QObject::tr("Point %1").arg(p.number)) +
                 QObject::tr(": heard by %1 of %2 readers").arg(p.heardCount()).arg(p.readings.size());
    for (const SurveyReading &r : p.readings) {
        if (!r.heard())
            lines << QObject::tr("%1: not heard").arg(r.reader);
        else if (r.hasStatistics())
            lines << QObject::tr("%1: %2 (%3 reports; mean %4, lowest %5, highest %6)")
                         .arg(r.reader)
                         .arg(r.value)
                         .arg(r.reports)
                         .arg(QString::number(r.mean, 'f', 1))
                         .arg(r.lowest)
                         .arg(r.highest);
        else
            lines << QObject::tr("%1: %2 (%3 reports)").arg(r.reader).arg(r.value).arg(r.reports);
    }
    return lines.join(QLatin1Char('\n'));
}

// The floor plan a layout names, for people.
QString planText(const QString &pictureName)
{
    return pictureName.isEmpty() ? QCoreApplication::translate("korvi::SurveyController", "no floor plan")
                                 : QStringLiteral("\"%1\"").arg(QFileInfo(QDir::fromNativeSeparators(pictureName)).fileName());
}

// True when the survey file holds a line after its header: points, or rows left out at loading.
bool surveyFileHasRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.readLine();
    while (!file.atEnd()) {
        if (!file.readLine().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Renames the survey file of a layout after the floor plan it was taken on, beside it:
// site.survey.csv of plan "hall.jpg" becomes site.survey-plan-hall.csv (then -2, -3, ...: no file
// is replaced). The new path, or empty with `why` set.
QString setAsideSurveyFile(const QString &path, const QString &pictureName, QString *why)
{
    const QFileInfo file(path);
    QString plan = QFileInfo(QDir::fromNativeSeparators(pictureName)).completeBaseName();
    for (QChar &c : plan) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    if (plan.isEmpty())
        plan = QStringLiteral("none");
    const QString stem = file.completeBaseName() + QStringLiteral("-plan-") + plan;
    for (int n = 1; n < 1000; ++n) {
        const QString target =
            file.dir().filePath(n == 1 ? stem + QStringLiteral(".csv") : QStringLiteral("%1-%2.csv").arg(stem).arg(n));
        if (QFileInfo::exists(target))
            continue;
        // A rename never replaces a file; one that appeared meanwhile is passed over.
        QFile survey(path);
        if (survey.rename(target))
            return target;
        if (!QFileInfo::exists(target)) {
            *why = survey.errorString();
            return {};
        }
    }
    *why = QCoreApplication::translate("korvi::SurveyController", "no free name beside it");
    return {};
}

} // namespace

SurveyController::SurveyController(MapWindow &window) : QObject(&window), m_window(window)
{
    m_window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) { addMenuEntries(menu); });
    // Presses on the floor plan itself; markers and status panels are widgets of their own
    // above it and never reach this filter.
    m_window.floorPlanWidget()->installEventFilter(this);
    // Without a floor plan the whole map canvas is the site, beyond the first screenful too.
    m_window.mapCanvas()->installEventFilter(this);
    // Closing the window with points that are not on disk asks first.
    m_window.installEventFilter(this);
    m_undo = new QShortcut(QKeySequence::Undo, &m_window);
    m_undo->setContext(Qt::WindowShortcut);
    m_undo->setEnabled(false); // only while a survey is on
    connect(m_undo, &QShortcut::activated, this, &SurveyController::undoLastPoint);
    followSession(m_window.session());
    // The survey beside a layout comes with it; a reload of the same layout keeps the points.
    connect(&m_window, &MapWindow::layoutLoaded, this, &SurveyController::loadForLayout);
}

SurveyController::~SurveyController()
{
    clearDots();
    delete m_message.data();
}

void SurveyController::followSession(RunSession &session)
{
    connect(&session, &RunSession::runStarted, this, &SurveyController::runStarted);
    // Every reading of a busy run: in the groups they came in.
    connect(&session, &RunSession::readingsDecoded, this, [this](ReadingBatch readings) {
        for (const Reading &event : readings)
            reading(event);
    });
    connect(&session, &RunSession::runStopped, this, [this] { runStopped(); });
}

QList<SurveyReader> SurveyController::layoutReaders() const
{
    QList<SurveyReader> readers;
    for (const DeviceRecord &device : m_window.layoutSnapshot().devices)
        readers.append({device.UnitNo, device.DeviceName});
    return readers;
}

CoverageWindow *SurveyController::coverageWindow() const
{
    return m_coverage.get();
}

void SurveyController::addMenuEntries(QMenu *menu)
{
    if (m_surveying) {
        menu->addAction(tr("Stop survey"), this, &SurveyController::stopSurvey);
        if (m_walking)
            menu->addAction(tr("End route"), this, &SurveyController::endRoute);
        else
            menu->addAction(tr("Walk route"), this, &SurveyController::startRoute);
        const bool stretchLast = !m_points.isEmpty() && m_points.last().route > 0;
        QAction *undo = menu->addAction(stretchLast ? tr("Undo last stretch")
                                                    : tr("Undo last point"),
                                        this, &SurveyController::undoLastPoint);
        undo->setShortcut(QKeySequence::Undo);
        undo->setEnabled(!m_points.isEmpty() || (m_walking && m_routeAt));
    } else {
        QAction *start =
            menu->addAction(tr("Start survey"), this, &SurveyController::startSurvey);
        // Points are measured from a running monitor.
        start->setEnabled(m_window.session().isRunning());
    }
    if (m_surveying || unsavedCount() > 0) {
        QAction *saveAs =
            menu->addAction(tr("Save survey as…"), this, [this] { saveSurveyAs(); });
        saveAs->setEnabled(!m_points.isEmpty());
    }
    menu->addAction(tr("Coverage map"), this, &SurveyController::showCoverageMap);
}

void SurveyController::runStarted(const RunStarted &event)
{
    m_taker.runStarted(event);
}

void SurveyController::reading(const Reading &event)
{
    m_taker.reading(event);
}

void SurveyController::runStopped()
{
    m_taker.runStopped();
    // Without a run there is nothing to measure.
    if (m_surveying)
        stopSurvey();
}

void SurveyController::loadForLayout()
{
    const QString &layoutFile = m_window.layoutSnapshot().file;
    if (m_loaded && m_layoutPath == layoutFile) {
        // The same layout, saved with another floor plan: the points were measured on the old one.
        if (!layoutFile.isEmpty() && m_window.layoutSnapshot().pictureName != m_surveyPlan) {
            setAsideForNewPlan();
        } else if (m_setAsidePending) {
            // Back on the plan the survey was taken on, before it could be set aside.
            m_setAsidePending = false;
            readSurveyFile(false);
        }
        return;
    }
    if (m_loaded && unsavedCount() > 0)
        mayDropUnsaved(tr("Another layout was loaded."), tr("Discard them"));
    m_layoutPath = layoutFile;
    m_loaded = true;
    m_lock.reset();
    m_savedAs = false;
    m_setAsidePending = false;
    m_lastLoadMessage.clear();
    readSurveyFile(false);
}

void SurveyController::setAsideForNewPlan()
{
    const QString oldPlan = m_surveyPlan;
    const QString newPlan = m_window.layoutSnapshot().pictureName;
    if (m_surveying)
        stopSurvey();
    // The survey file beside the layout, whatever "Save survey as…" (now or earlier) made of the
    // points: a file chosen there is the user's own and stays as it is.
    const QString surveyFile = m_savedAs ? chooseSurveyFile(m_layoutPath, layoutReaders()).path : m_filePath;
    if (unsavedCount() > 0)
        mayDropUnsaved(tr("The layout's floor plan changed, so the survey of the old plan is set aside."),
                       tr("Discard them"));
    const QString shown = QFileInfo(surveyFile).fileName();
    const QString fromTo = tr("The floor plan of %1 changed from %2 to %3.")
                               .arg(QFileInfo(m_layoutPath).fileName(), planText(oldPlan), planText(newPlan));
    QString told;
    if (!surveyFile.isEmpty() && surveyFileHasRows(surveyFile)) {
        // Not under the feet of another window that appends to it.
        SurveyLock lock(m_layoutPath);
        QString holder;
        QString renamedTo;
        QString why;
        if (lock.take(&holder) == SurveyLock::Result::HeldElsewhere) {
            why = tr("another window is surveying this layout (%1)").arg(holder);
        } else {
            renamedTo = setAsideSurveyFile(surveyFile, oldPlan, &why);
            lock.release();
        }
        if (renamedTo.isEmpty()) {
            // None of the old plan's points on the new one, in this window or its reports.
            m_points.clear();
            m_savedCount = 0;
            m_stretches.clear();
            m_setAsidePending = true;
            emit pointsChanged();
            m_window.dialogs().showError(
                &m_window, tr("%1\n\nIts survey %2 was taken on the old plan and could not be set aside: %3. "
                              "It is left as it is and not shown on the new plan; it is set aside when this "
                              "layout is loaded again or a survey is started here.")
                               .arg(fromTo, shown, why));
            return;
        }
        told = tr("%1\n\nIts survey was taken on the old plan: it is kept as %2, and the survey of this layout "
                  "starts anew in %3.")
                   .arg(fromTo, QFileInfo(renamedTo).fileName(), shown);
    }
    m_setAsidePending = false;
    m_savedAs = false;
    m_lastLoadMessage.clear();
    readSurveyFile(false);
    if (!told.isEmpty())
        m_window.dialogs().showError(&m_window, told);
}

void SurveyController::readSurveyFile(bool onlyNews)
{
    m_points.clear();
    m_savedCount = 0;
    m_lastLeftOutNumber = 0;
    m_filePath.clear();
    m_failureTold = false;
    if (m_layoutPath.isEmpty()) {
        emit pointsChanged();
        return;
    }
    m_surveyPlan = m_window.layoutSnapshot().pictureName;
    const SurveyFileChoice choice = chooseSurveyFile(m_layoutPath, layoutReaders());
    m_filePath = choice.path;
    m_points = choice.load.points;
    m_savedCount = m_points.size();
    m_pointsOnlyFile = choice.load.columns == SurveyColumns::PointsOnly;
    m_stretches.clear();
    m_lastLeftOutNumber = choice.load.lastLeftOutNumber;

    QStringList parts;
    if (!choice.refused.isEmpty()) {
        parts << tr("Not loaded, and left as it is:\n%1")
                     .arg(choice.refused.join(QLatin1Char('\n')));
        parts << (m_filePath.isEmpty()
                      ? tr("No survey file beside the layout can take new points.")
                      : tr("The points of this survey go into %1.")
                            .arg(QFileInfo(m_filePath).fileName()));
    }
    const QString name = QFileInfo(m_filePath).fileName();
    if (!choice.load.skipped.isEmpty()) {
        parts << tr("%1: loaded %2 points; left out what does not match the layout:\n%3")
                     .arg(name)
                     .arg(m_points.size())
                     .arg(choice.load.skipped.join(QLatin1Char('\n')));
    }
    if (!choice.load.damaged.isEmpty()) {
        // A line cut short by a crash is damage, not a reader the layout lacks.
        parts << tr("%1: left out lines that are not whole rows:\n%2")
                     .arg(name, choice.load.damaged.join(QLatin1Char('\n')));
    }
    const QString message = parts.join(QStringLiteral("\n\n"));
    if (!message.isEmpty() && !(onlyNews && message == m_lastLoadMessage))
        m_window.dialogs().showError(&m_window, message);
    m_lastLoadMessage = message;
    emit pointsChanged();
}

void SurveyController::startSurvey()
{
    if (m_surveying || !m_window.session().isRunning())
        return;
    if (m_window.layoutSnapshot().file.isEmpty()) {
        m_window.dialogs().showError(
            &m_window, tr("Save the layout first: the survey is kept beside the layout file."));
        return;
    }
    loadForLayout();
    if (m_setAsidePending)
        return; // told: the survey of the old plan is still in use elsewhere
    if (!m_lock)
        m_lock = std::make_unique<SurveyLock>(m_layoutPath);
    QString holder;
    if (m_lock->take(&holder) == SurveyLock::Result::HeldElsewhere) {
        m_window.dialogs().showError(
            &m_window, tr("Another window is surveying this layout (%1). Stop the survey there "
                                      "first: two surveys in one file would mix up their points.")
                           .arg(holder));
        return;
    }
    // Another window may have surveyed this layout since it was loaded: go on after its points.
    if (!m_savedAs && unsavedCount() == 0)
        readSurveyFile(true);
    if (m_filePath.isEmpty()) {
        m_lock->release();
        return; // told when reading
    }
    if (!m_taker.hasRun()) {
        RunStarted started;
        for (const SurveyReader &r : layoutReaders())
            started.devices.append({r.slot, r.name, 0, QString()});
        m_taker.runStarted(started);
    }
    m_surveying = true;
    m_undo->setEnabled(true);
    showDots();
    emit surveyingChanged(true);
}

void SurveyController::stopSurvey()
{
    endRoute();
    const bool was = m_surveying;
    m_surveying = false;
    m_undo->setEnabled(false);
    if (m_lock)
        m_lock->release();
    clearDots();
    if (was)
        emit surveyingChanged(false);
}

SurveyController::PointRefusal SurveyController::takePointAt(QPoint planPos)
{
    if (!m_surveying)
        return PointRefusal::NoSurvey;
    if (!m_window.session().isRunning())
        return PointRefusal::RunStopped;
    // What a click there would hit, as eventFilter() judges it: the floor plan, or without a
    // plan the bare canvas; never a marker, a status panel or a dot.
    const QWidget *canvas = m_window.mapCanvas();
    const QPoint mapPos = m_window.planToMap(planPos);
    if (!canvas->rect().contains(mapPos))
        return PointRefusal::OutsideMap;
    const QWidget *hit = canvas->childAt(mapPos);
    if (hit != m_window.floorPlanWidget() && (hit || !m_window.floorPlan().picture.isNull()))
        return hit ? PointRefusal::ReaderOrPointThere : PointRefusal::OutsidePlan;
    takePoint(planPos);
    if (unsavedCount() > 0)
        return PointRefusal::NotSaved;
    return PointRefusal::None;
}

bool SurveyController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Close) {
        if (unsavedCount() > 0 && !mayDropUnsaved(QString(), tr("Close and lose them"))) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // Only a plain press of the left button; a double-click's second press takes no second point.
    if (m_surveying && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (mouse->button() != Qt::LeftButton)
            return QObject::eventFilter(watched, event);
        QWidget *plan = m_window.floorPlanWidget();
        QWidget *canvas = m_window.mapCanvas();
        if (watched == plan) {
            takePoint(m_window.mapToPlan(plan->mapTo(canvas, pos)));
        } else if (watched == canvas && m_window.floorPlan().picture.isNull() && !canvas->childAt(pos)) {
            // The bare canvas; a press that a marker, panel or dot passed on comes with its widget
            // under the mouse and takes no point.
            takePoint(m_window.mapToPlan(pos));
        }
    }
    return QObject::eventFilter(watched, event);
}

EventTime SurveyController::now() const
{
    return {m_window.clock().milliseconds(), m_window.clock().localTime().toMSecsSinceEpoch()};
}

void SurveyController::takePoint(QPoint pos)
{
    if (!m_window.session().isRunning()) {
        runStopped();
        return;
    }
    if (m_walking) {
        routeClick(pos, now());
        return;
    }
    const int number = std::max(m_lastLeftOutNumber, m_points.isEmpty() ? 0 : m_points.last().number) + 1;
    m_points.append(m_taker.take(number, pos, now()));
    showDots();
    saveUnsaved();
    emit pointsChanged();
}

void SurveyController::startRoute()
{
    if (!m_surveying || m_walking)
        return;
    if (m_pointsOnlyFile) {
        // Its rows have no route column: the samples would read back as standing points.
        m_window.dialogs().showError(
            &m_window,
            tr("%1 was written by an earlier version of this program and has no column "
                           "for routes. Choose \"Save survey as…\" on the map menu to go on in a "
                           "file with every column, then walk the route.")
                .arg(QFileInfo(m_filePath).fileName()));
        return;
    }
    int route = 0;
    for (const SurveyPoint &p : m_points)
        route = std::max(route, p.route);
    m_route = route + 1;
    m_walking = true;
    m_routeAt.reset();
    showRoutePrompt();
}

void SurveyController::endRoute()
{
    if (!m_walking)
        return;
    m_walking = false;
    m_routeAt.reset();
    m_taker.keepFrom(std::nullopt);
    showRoutePrompt();
}

void SurveyController::routeClick(QPoint pos, const EventTime &at)
{
    if (!m_routeAt) {
        // Where the walk sets off: every report from now on is kept for the route's stretches,
        // so that Ctrl+Z can take stretches back and the walk goes on from an earlier turn.
        m_routeAt = pos;
        m_routeAtTime = at;
        m_taker.keepFrom(at.tick);
        showRoutePrompt();
        return;
    }
    const int first = std::max(m_lastLeftOutNumber, m_points.isEmpty() ? 0 : m_points.last().number) + 1;
    const QList<SurveyPoint> samples =
        m_taker.takeStretch(first, m_route, *m_routeAt, m_routeAtTime, pos, at);
    m_stretches.append({m_route, first, samples.last().number, *m_routeAt, m_routeAtTime});
    m_points.append(samples);
    m_routeAt = pos;
    m_routeAtTime = at;
    showDots();
    showRoutePrompt();
    saveUnsaved();
    emit pointsChanged();
}

void SurveyController::showRoutePrompt()
{
    // The map's note, in the corner of the visible map: clicks go through it to the plan.
    const QString text =
        !m_walking  ? QString()
        : m_routeAt ? tr("Route %1: click at each turn as you reach it (twice: standing). Ctrl+Z: back one "
                          "stretch.")
                          .arg(m_route)
                    : tr("Route %1: click where you start.").arg(m_route);
    MapNote::on(m_window.mapView())->setLine(QStringLiteral("route"), text);
}

bool SurveyController::saveUnsaved()
{
    if (unsavedCount() == 0)
        return true;
    QString error;
    if (SurveyFileWriter(m_filePath, m_window.layoutSnapshot().pixelsPerMetre)
            .append(m_points.mid(m_savedCount), &error)) {
        m_savedCount = m_points.size();
        m_failureTold = false;
        return true;
    }
    // Said once: a box at every point would only get in the surveyor's way.
    if (!m_failureTold) {
        m_failureTold = true;
        tell(tr("The survey could not be written (%1).\n\nIts points are kept in this window and "
                            "written as soon as the file takes them again. To keep them in another "
                            "folder now, right-click the map and choose \"Save survey as…\".")
                 .arg(error));
    }
    return false;
}

void SurveyController::undoLastPoint()
{
    if (!m_surveying)
        return;
    // Walking, with only the start clicked: the start is taken back.
    const bool stretchOfThisRoute = !m_stretches.isEmpty() && m_stretches.last().route == m_route &&
                                    !m_points.isEmpty() &&
                                    m_points.last().number == m_stretches.last().lastNumber;
    if (m_walking && m_routeAt && !stretchOfThisRoute) {
        m_routeAt.reset();
        showRoutePrompt();
        return;
    }
    if (undoLast()) {
        showDots();
        emit pointsChanged();
    }
}

bool SurveyController::undoLast()
{
    if (m_points.isEmpty())
        return false;
    // The newest points are the samples of the last stretch walked: all of them go.
    qsizetype count = 1;
    const Stretch *stretch = nullptr;
    if (!m_stretches.isEmpty() && m_points.last().number == m_stretches.last().lastNumber) {
        stretch = &m_stretches.last();
        count = 0;
        for (qsizetype i = m_points.size() - 1; i >= 0 && m_points[i].number >= stretch->firstNumber; --i)
            ++count;
    }
    // Newest first, so each comes off the end of the file.
    for (qsizetype k = 0; k < count; ++k) {
        if (m_savedCount >= m_points.size()) {
            QString error;
            if (!SurveyFileWriter(m_filePath).removePoint(m_points.last(), &error)) {
                tell(tr("Point %1 was not removed: %2").arg(m_points.last().number).arg(error));
                if (stretch)
                    m_stretches.last().lastNumber = m_points.last().number;
                return k > 0;
            }
            m_savedCount = m_points.size() - 1;
        }
        m_points.removeLast();
    }
    if (stretch) {
        const Stretch undone = m_stretches.takeLast();
        // Walking on from where the stretch began, with the time it began: the walk since is
        // one stretch again from there.
        if (m_walking && undone.route == m_route) {
            m_routeAt = undone.start;
            m_routeAtTime = undone.startTime;
            showRoutePrompt();
        }
    }
    return true;
}

bool SurveyController::saveSurveyAs()
{
    if (m_points.isEmpty())
        return false;
    const QString proposed =
        QFileInfo(m_filePath.isEmpty() ? surveyFilePath(m_layoutPath) : m_filePath).fileName();
    const std::optional<QString> chosen = m_window.dialogs().saveFile(&m_window, QDir::homePath(), proposed,
                                                                      tr("Survey files (*.csv)"));
    if (!chosen || chosen->isEmpty())
        return false;
    const QString path = QDir::fromNativeSeparators(*chosen);
    if (!m_filePath.isEmpty() && QFileInfo(path) == QFileInfo(m_filePath)) {
        // The survey's own file: what it holds stays, the points it misses are added.
        QString error;
        if (unsavedCount() > 0 && !SurveyFileWriter(m_filePath, m_window.layoutSnapshot().pixelsPerMetre)
                                       .append(m_points.mid(m_savedCount), &error)) {
            m_window.dialogs().showError(&m_window,
                                         tr("The survey was not saved: %1").arg(error));
            return false;
        }
        m_savedCount = m_points.size();
        m_failureTold = false;
        if (m_message)
            m_message->close();
        return true;
    }
    if (QFileInfo::exists(path) &&
        !m_window.dialogs().askQuestion(
            &m_window,
            tr("%1 exists. Replace it with the %2 points of this survey?")
                .arg(path)
                .arg(m_points.size()),
            tr("Replace"), tr("Cancel")))
        return false;
    QString error;
    if (!writeFileAtomically(path, surveyFileBytes(m_points, m_window.layoutSnapshot().pixelsPerMetre),
                             &error)) {
        m_window.dialogs().showError(&m_window, tr("The survey was not saved: %1").arg(error));
        return false;
    }
    // The survey goes on in the new file, with every column.
    m_filePath = path;
    m_savedAs = true;
    m_pointsOnlyFile = false;
    m_savedCount = m_points.size();
    m_failureTold = false;
    if (m_message)
        m_message->close();
    return true;
}

bool SurveyController::mayDropUnsaved(const QString &why, const QString &dropText)
{
    // The disk may take them by now.
    if (saveUnsaved())
        return true;
    const QString text =
        tr("%1%2 survey point(s) are not on disk: %3 could not be written. Save them in "
                       "another file?")
            .arg(why.isEmpty() ? QString() : why + u' ')
            .arg(unsavedCount())
            .arg(QFileInfo(m_filePath).fileName());
    // Closing the question without an answer keeps the points.
    if (m_window.dialogs().askQuestion(&m_window, text, dropText, tr("Save survey as…")))
        return true;
    return saveSurveyAs();
}

void SurveyController::tell(const QString &text)
{
    if (m_message)
        m_message->close();
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("korvi-signal-test"), text,
                                QMessageBox::Ok, &m_window);
    box->setObjectName(QStringLiteral("surveyMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The surveyor goes on clicking and pressing Ctrl+Z in the main window.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
    m_message = box;
}

void SurveyController::showCoverageMap()
{
    loadForLayout();
    if (!m_coverage)
        m_coverage = std::make_unique<CoverageWindow>(this, &m_window);
    m_coverage->refresh();
    m_coverage->show();
    m_coverage->raise();
}

void SurveyController::showDots()
{
    // Dots follow the points: reuse what is there, add or remove the difference.
    while (m_dots.size() > m_points.size())
        delete m_dots.takeLast();
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const SurveyPoint &p = m_points[i];
        QLabel *dot = i < m_dots.size() ? m_dots[i].data() : nullptr;
        if (!dot) {
            dot = new QLabel(m_window.mapCanvas());
            dot->setAlignment(Qt::AlignCenter);
            if (i < m_dots.size())
                m_dots[i] = dot;
            else
                m_dots.append(dot);
        }
        const int size = p.route > 0 ? kSampleDotSize : kDotSize;
        dot->setFixedSize(size, size);
        dot->setObjectName(QStringLiteral("surveyPoint%1").arg(p.number));
        dot->setText(p.route > 0 ? QString() : QString::number(p.number));
        dot->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border: 1px solid black;"
                                          " border-radius: %2px; font-size: 9px; }")
                               .arg(p.heardCount() > 0 ? (p.route > 0 ? "#2050c0" : "#202020") : "#c00000")
                               .arg(size / 2));
        dot->setToolTip(pointTooltip(p));
        // A route's samples lie where the next click of the walk goes: clicks pass through them.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents, p.route > 0);
        // Centred on the point's plan pixel at any zoom.
        m_window.placeOnMap(dot, p.pos, -QPoint(size / 2, size / 2));
        dot->show();
        dot->raise();
    }
}

void SurveyController::clearDots()
{
    for (const QPointer<QLabel> &dot : m_dots)
        delete dot.data();
    m_dots.clear();
}

} // namespace korvi
