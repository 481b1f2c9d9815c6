#include "survey/surveycontroller.h"

#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "monitor/runevents.h"
#include "survey/coveragewindow.h"
#include "survey/surveyfile.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>

namespace korvi {

namespace {

constexpr int kDotSize = 18;

QString pointTooltip(const SurveyPoint &p)
{
    QStringList lines;
    lines << QStringLiteral("Point %1: heard by %2 of %3 readers")
                 .arg(p.number)
                 .arg(p.heardCount())
                 .arg(p.readings.size());
    for (const SurveyReading &r : p.readings) {
        lines << (r.heard() ? QStringLiteral("%1: %2 (%3 reports)").arg(r.reader).arg(r.value).arg(r.reports)
                            : QStringLiteral("%1: not heard").arg(r.reader));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

SurveyController::SurveyController(TfrmMain *window) : QObject(window), m_window(window)
{
    m_window->addMapMenuProvider([this](QMenu *menu, const QPoint &, int) { addMenuEntries(menu); });
    // Presses on the floor plan itself; markers and status panels are widgets of their own
    // above it and never reach this filter.
    m_window->imgMap->installEventFilter(this);
    m_undo = new QShortcut(QKeySequence::Undo, m_window);
    m_undo->setContext(Qt::WindowShortcut);
    m_undo->setEnabled(false); // only while a survey is on
    connect(m_undo, &QShortcut::activated, this, &SurveyController::undoLastPoint);
    connect(m_window, &TfrmMain::runSourceCreated, this, &SurveyController::followRun);
    // The survey beside a layout comes with it; a reload of the same layout keeps the points.
    connect(m_window, &TfrmMain::layoutLoaded, this, &SurveyController::loadForLayout);
}

SurveyController::~SurveyController()
{
    clearDots();
}

void SurveyController::followRun(RunEventSource *source)
{
    connect(source, &RunEventSource::runStarted, this, &SurveyController::runStarted);
    connect(source, &RunEventSource::readingDecoded, this, &SurveyController::reading);
    connect(source, &RunEventSource::runStopped, this, [this] { runStopped(); });
}

QList<SurveyReader> SurveyController::layoutReaders() const
{
    QList<SurveyReader> readers;
    for (int s = 1; s <= kMaxSlot; ++s) {
        if (const TKorviUnit *m = m_window->KorviU[size_t(s)])
            readers.append({s, m->Device.DeviceName});
    }
    return readers;
}

CoverageWindow *SurveyController::coverageWindow() const
{
    return m_coverage.get();
}

void SurveyController::addMenuEntries(QMenu *menu)
{
    if (m_surveying) {
        menu->addAction(QStringLiteral("Stop survey"), this, &SurveyController::stopSurvey);
        QAction *undo =
            menu->addAction(QStringLiteral("Undo last point"), this, &SurveyController::undoLastPoint);
        undo->setShortcut(QKeySequence::Undo);
        undo->setEnabled(!m_points.isEmpty());
    } else {
        QAction *start =
            menu->addAction(QStringLiteral("Start survey"), this, &SurveyController::startSurvey);
        // Points are measured from a running monitor.
        start->setEnabled(m_window->isRunning());
    }
    menu->addAction(QStringLiteral("Coverage map"), this, &SurveyController::showCoverageMap);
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
    if (m_loaded && m_layoutPath == m_window->CurFile)
        return;
    m_layoutPath = m_window->CurFile;
    m_loaded = true;
    m_points.clear();
    m_unsaved = false;
    if (m_layoutPath.isEmpty())
        return;
    const QString path = surveyFilePath(m_layoutPath);
    const SurveyLoad load = loadSurveyFile(path, layoutReaders());
    m_points = load.points;
    if (!load.error.isEmpty()) {
        m_window->dialogs().showError(m_window,
                                      QStringLiteral("The survey file was not loaded: %1").arg(load.error));
    } else if (!load.skipped.isEmpty()) {
        m_window->dialogs().showError(
            m_window, QStringLiteral("%1: loaded %2 points; left out what does not match the layout:\n%3")
                          .arg(QFileInfo(path).fileName())
                          .arg(m_points.size())
                          .arg(load.skipped.join(QLatin1Char('\n'))));
    }
    emit pointsChanged();
}

void SurveyController::startSurvey()
{
    if (m_surveying || !m_window->isRunning())
        return;
    if (m_window->CurFile.isEmpty()) {
        m_window->dialogs().showError(
            m_window, QStringLiteral("Save the layout first: the survey is kept beside the layout file."));
        return;
    }
    loadForLayout();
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
    const bool was = m_surveying;
    m_surveying = false;
    m_undo->setEnabled(false);
    clearDots();
    if (was)
        emit surveyingChanged(false);
}

QString SurveyController::takePointAt(QPoint mapPos)
{
    if (!m_surveying)
        return QStringLiteral("no survey is on; start one in the window");
    if (!m_window->isRunning())
        return QStringLiteral("the run has stopped");
    if (!m_window->imgMap->geometry().contains(mapPos))
        return QStringLiteral("the position lies outside the floor plan");
    // What a click there would hit: the topmost widget on the map canvas.
    if (m_window->sclBase->childAt(mapPos) != m_window->imgMap)
        return QStringLiteral("a reader or a point lies there; tap the floor plan beside it");
    takePoint(mapPos);
    if (m_unsaved)
        return QStringLiteral("the point is kept but the survey file could not be written; the window says why");
    return QString();
}

bool SurveyController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a plain press of the left button; a double-click's second press takes no second point.
    if (m_surveying && watched == m_window->imgMap && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            takePoint(m_window->imgMap->mapTo(m_window->sclBase, mouse->position().toPoint()));
    }
    return QObject::eventFilter(watched, event);
}

void SurveyController::takePoint(QPoint pos)
{
    if (!m_window->isRunning()) {
        runStopped();
        return;
    }
    const EventTime now{m_window->clock().milliseconds(), m_window->clock().localTime().toMSecsSinceEpoch()};
    const int number = m_points.isEmpty() ? 1 : m_points.last().number + 1;
    m_points.append(m_taker.take(number, pos, now));
    showDots();
    saveAll();
    emit pointsChanged();
}

void SurveyController::saveAll()
{
    SurveyFileWriter writer(surveyFilePath(m_layoutPath));
    QString error;
    // After a failed write the file misses points: write it whole, then go on appending.
    const bool ok = m_unsaved ? writer.rewrite(m_points, &error) : writer.append(m_points.last(), &error);
    m_unsaved = !ok;
    if (!ok)
        m_window->dialogs().showError(
            m_window,
            QStringLiteral("The survey point was not saved (it is kept and saved with the next point): %1")
                .arg(error));
}

void SurveyController::undoLastPoint()
{
    if (!m_surveying || m_points.isEmpty())
        return;
    const SurveyPoint last = m_points.takeLast();
    QString error;
    if (!SurveyFileWriter(surveyFilePath(m_layoutPath)).rewrite(m_points, &error)) {
        m_points.append(last);
        m_window->dialogs().showError(m_window, QStringLiteral("The point was not removed: %1").arg(error));
        return;
    }
    m_unsaved = false;
    showDots();
    emit pointsChanged();
}

void SurveyController::showCoverageMap()
{
    loadForLayout();
    if (!m_coverage)
        m_coverage = std::make_unique<CoverageWindow>(this, m_window);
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
            dot = new QLabel(m_window->sclBase);
            dot->setAlignment(Qt::AlignCenter);
            dot->setFixedSize(kDotSize, kDotSize);
            if (i < m_dots.size())
                m_dots[i] = dot;
            else
                m_dots.append(dot);
        }
        dot->setObjectName(QStringLiteral("surveyPoint%1").arg(p.number));
        dot->setText(QString::number(p.number));
        dot->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border: 1px solid black;"
                                          " border-radius: %2px; font-size: 9px; }")
                               .arg(p.heardCount() > 0 ? "#202020" : "#c00000")
                               .arg(kDotSize / 2));
        dot->setToolTip(pointTooltip(p));
        dot->move(p.pos - QPoint(kDotSize / 2, kDotSize / 2));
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
