/*
 * Shows the coverage map of a survey in a window of its own, with zoom, comparison with a second
 * survey, export, a report and a map of positioning errors. Changes to the controls, the survey or
 * the layout lead to CoverageWindow::refresh(), which rebuilds m_scene from the current points and
 * settings and hands its address to the CoverageView. The export uses that same scene, so it shows
 * what the last refresh drew. A comparison is on while m_comparedFile is not empty. The
 * positioning errors are worked out on a separate thread, and results that a newer request has
 * overtaken are dropped.
 */
#include "survey/coveragewindow.h"
#include "survey/locatingaccuracylabel.h"
#include "survey/locatingerrorpicture.h"
#include "survey/predictedwindow.h"

#include "app/filedialogs.h"
#include "app/languagemenu.h"
#include "app/mapwindow.h"
#include "app/mapzoom.h"
#include "core/clock.h"
#include "core/language.h"
#include "layout/layoutsnapshot.h"
#include "record/recordformat.h"
#include "session/runtrace.h"
#include "session/runsession.h"
#include "survey/surveycontroller.h"
#include "survey/surveyfile.h"
#include "survey/surveyreport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace korvi {

namespace {

// The surveyor's details for reports are remembered in the user's settings: an INI file under the
// configuration folder ($XDG_CONFIG_HOME or ~/.config).
QSettings userSettings()
{
    // A QSettings cannot be copied, so it has to be built in the return statement itself.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvi-signal-test"),
                     QStringLiteral("korvi-signal-test"));
}
// reportClicked() reads under these keys what writeReport() stored; if a key changes, the
// remembered entry is no longer found.
const QString kSurveyorKey = QStringLiteral("SurveyReport/Surveyor");
const QString kCustomerKey = QStringLiteral("SurveyReport/Customer");

QString pointsText(qsizetype count)
{
    return count == 1 ? QObject::tr("1 point") : QObject::tr("%1 points").arg(count);
}

// Takes a share from 0 to 1 and leaves the percent sign to the caller: 0.1234 gives "12.3".
QString percentText(double share)
{
    return QString::number(100 * share, 'f', 1);
}

QString linkText(const DeviceRecord &d)
{
    if (d.Manner == kMannerCom)
        return QStringLiteral("COM%1").arg(d.ComPortNo);
    return QStringLiteral("%1:%2").arg(d.IPAddress).arg(d.PortNo);
}

// The widest a reader's name stands in the reader list, in pixels.
constexpr int kReaderListWidth = 260;

// A negative figure leaves its table cell blank, while 0 is printed as a value.
QString valueText(int value)
{
    return value < 0 ? QString() : QString::number(value);
}

// The reader table of the report: the run's figures when a run happened, else the layout's readers.
void fillReaderTable(SurveyReportInput &in, const RunSummary &summary, const LayoutSnapshot &layout)
{
    // The header and the rows must have the same number of columns: 6 fixed ones and 4 for each
    // tag, so 10 with one tag and 14 with two. Both loops below take their count from tags. Rows
    // are appended, so the input is expected to come with an empty table.
    if (summary.hasRun()) {
        in.readerTableTitle =
            QObject::tr("Readers of the run started %1: %2 of %3 reporting")
                .arg(QDateTime::fromMSecsSinceEpoch(summary.startTime().wallMs).toString("yyyy-MM-dd HH:mm"))
                .arg(summary.reportingDevices())
                .arg(summary.runSlots().size());
        // The figures of each tag under a two-line header ("TAG 1" over "last"), so the columns
        // stay narrow and each can be told apart; TAG 2 where the run measured one.
        const int tags = summary.tag2().isEmpty() ? 1 : 2;
        in.readerTableHeader = {QObject::tr("Slot"), QObject::tr("Name"), QObject::tr("Model"), QObject::tr("Link"), QObject::tr("State"), QObject::tr("Reports")};
        for (int tag = 1; tag <= tags; ++tag) {
            for (const char *figure : {"last", "min", "median", "max"})
                in.readerTableHeader.append(QObject::tr("TAG %1\n%2").arg(tag).arg(QLatin1String(figure)));
        }
        for (int slot : summary.runSlots()) {
            const DeviceFigures &f = summary.figures(slot);
            const QString link =
                f.linkDevice.isEmpty() ? f.link : QStringLiteral("%1 → %2").arg(f.link, f.linkDevice);
            // A link of unknown state gives a blank cell, and a reopened link is reported as such
            // instead of by its present state.
            QStringList row{QString::number(slot), f.name, modelName(f.deviceType), link,
                            !f.linkKnown ? QString() : f.linkReopened ? QObject::tr("reopened") : linkStateWords(f.linkState),
                            QString::number(f.reports)};
            for (int tag = 0; tag < tags; ++tag) {
                const TagFigures &t = f.tags[size_t(tag)];
                row << valueText(t.last) << valueText(t.min) << valueText(t.median) << valueText(t.max);
            }
            in.readerTableRows.append(row);
        }
        return;
    }
    in.readerTableTitle = QObject::tr("Readers of the layout (no run in this window yet)");
    in.readerTableHeader = {QObject::tr("Slot"), QObject::tr("Name"), QObject::tr("Model"), QObject::tr("Link"), QObject::tr("Position")};
    for (const DeviceRecord &d : layout.devices) {
        in.readerTableRows.append({QString::number(d.UnitNo), d.DeviceName, modelName(d.DeviceType), linkText(d),
                                   QStringLiteral("%1, %2").arg(d.SavedLeft).arg(d.SavedTop)});
    }
}

} // namespace

CoverageView::CoverageView(QWidget *parent) : QWidget(parent) {}

// The scene is not copied: the pointer must stay valid for as long as the view may paint. Call
// this again after the scene's contents change, since the plan may have another size, and with an
// unchanged size resize() alone would not repaint.
void CoverageView::setScene(const CoverageScene *scene)
{
    m_scene = scene;
    resize(sizeHint());
    update();
}

// The plan's size at the present zoom, or a fixed size without a scene. Rounding never takes a
// side below 1 pixel, so even a tiny zoom leaves a widget that can be seen.
QSize CoverageView::sizeHint() const
{
    if (!m_scene)
        return QSize(400, 300);
    if (m_zoom == 1.0)
        return m_scene->area;
    return QSize(std::max(1, int(std::lround(m_scene->area.width() * m_zoom))),
                 std::max(1, int(std::lround(m_scene->area.height() * m_zoom))));
}

// Gives null while the view stands outside a scroll area; fitZoom() and setZoom() have a branch
// for that case.
QScrollArea *CoverageView::scrollArea() const
{
    // The view stands in the scroll area's viewport.
    QWidget *viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

// The zoom at which the whole plan is visible, taken from the tighter direction: a plan of 2000 by
// 1000 in a viewport of 800 by 600 gives the smaller of 0.4 and 0.6, so 0.4. Without a scene, a
// scroll area or a plan with an extent the answer is 1.
double CoverageView::fitZoom() const
{
    const QScrollArea *scroll = scrollArea();
    if (!m_scene || !scroll || m_scene->area.isEmpty())
        return 1.0;
    const QSize visible = scroll->viewport()->size();
    const double fit = std::min(double(visible.width()) / m_scene->area.width(),
                                double(visible.height()) / m_scene->area.height());
    return std::clamp(fit, 0.01, 4.0);
}

// Changes the zoom while the plan point under keep stays where it is on the screen. The point is
// given in the view's own pixels at the old zoom, and (-1, -1) stands for the middle of the
// visible part.
void CoverageView::setZoom(double zoom, QPoint keep)
{
    // The lower limit is the zoom that shows the whole plan, but never more than 1, so a small
    // plan in a large window can still be shown at its natural size.
    zoom = std::clamp(zoom, std::min(1.0, fitZoom()), kMaxZoom);
    if (zoom == m_zoom)
        return;
    QScrollArea *scroll = scrollArea();
    if (!scroll) {
        m_zoom = zoom;
        resize(sizeHint());
        return;
    }
    QScrollBar *h = scroll->horizontalScrollBar();
    QScrollBar *v = scroll->verticalScrollBar();
    if (keep == QPoint(-1, -1))
        keep = QPoint(h->value() + scroll->viewport()->width() / 2, v->value() + scroll->viewport()->height() / 2);
    // Taken before the resize, which can move the scroll bars. With the bar at 100 and keep at
    // 300, the point stands 200 pixels into the viewport. Going from zoom 1 to 2 moves it to 600
    // in the view, so the bar goes to 400 and the point is again 200 pixels in.
    const QPoint inView(keep.x() - h->value(), keep.y() - v->value());
    const double planX = keep.x() / m_zoom, planY = keep.y() / m_zoom;
    m_zoom = zoom;
    // The resize has to come before the scroll bars are set: their range follows the view's size,
    // and a value beyond the old range would be cut down to it.
    resize(sizeHint());
    update();
    h->setValue(int(std::lround(planX * m_zoom)) - inView.x());
    v->setValue(int(std::lround(planY * m_zoom)) - inView.y());
}

void CoverageView::paintEvent(QPaintEvent *)
{
    if (!m_scene)
        return;
    QPainter p(this);
    // The scene is drawn in plan pixels; only the zoom's transform is the view's.
    if (m_zoom != 1.0) {
        p.scale(m_zoom, m_zoom);
        // Smoothing helps a plan that is shrunk; enlarged, its pixels keep sharp edges.
        // paintCoverage() switches smoothing off for its own overlay.
        p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1.0);
    }
    paintCoverage(p, *m_scene);
}

void CoverageView::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl, or with a purely sideways turn, the event is passed on instead of zooming.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // Fine wheels and touchpads send parts of a notch, a full one being 120. The parts are added
    // up: three events of 50 make 150, which is one step with 30 left for later. Division rounds
    // towards zero, so turning back works the same way with negative rests.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        setZoom(zoomStep(m_zoom, steps, std::min(1.0, fitZoom())), event->position().toPoint());
    // Accepted even when no full step was reached, or the scroll area would scroll during a slow
    // zoom.
    event->accept();
}

void CoverageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    m_panning = true;
    // The position is kept in screen coordinates because panning moves the view under the pointer,
    // which would distort positions measured in the view itself.
    m_panFrom = event->globalPosition().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void CoverageView::mouseMoveEvent(QMouseEvent *event)
{
    QScrollArea *scroll = scrollArea();
    if (!m_panning || !scroll || !(event->buttons() & Qt::MiddleButton)) {
        event->ignore();
        return;
    }
    const QPoint now = event->globalPosition().toPoint();
    const QPoint step = now - m_panFrom;
    m_panFrom = now;
    // The scroll value goes against the movement, so the plan follows the pointer: 10 pixels to
    // the right lower the horizontal value by 10.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->value() - step.x());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - step.y());
}

void CoverageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && m_panning) {
        m_panning = false;
        unsetCursor();
        return;
    }
    event->ignore();
}

// The survey and the main window are used through plain pointers for the window's whole life, so
// both must outlive it. The controls are given their starting values before their signals are
// connected; otherwise refresh() would run while the view does not exist yet.
CoverageWindow::CoverageWindow(SurveyController *survey, MapWindow *window)
    : QWidget(nullptr, Qt::Window), m_survey(survey), m_window(window)
{
    setObjectName(QStringLiteral("coverageWindow"));
    setWindowTitle(tr("Coverage map"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Reader:")));
    readerBox = new QComboBox;
    readerBox->setObjectName(QStringLiteral("coverageReader"));
    top->addWidget(readerBox);
    top->addWidget(new QLabel(tr("Threshold:")));
    thresholdBox = new QComboBox;
    thresholdBox->setObjectName(QStringLiteral("coverageThreshold"));
    // The list starts at band 1, since with band 0 as the threshold no cell could lie below it.
    // The band index travels as the item's data, because the position in the list is one less.
    for (int band = 1; band < 8; ++band)
        thresholdBox->addItem(thresholdText(band), band);
    // Position 2 holds band 3, the same as the default of CoverageScene.
    thresholdBox->setCurrentIndex(2); // at least 141
    top->addWidget(thresholdBox);
    top->addWidget(new QLabel(tr("Value:")));
    measureBox = new QComboBox;
    measureBox->setObjectName(QStringLiteral("coverageMeasure"));
    measureBox->addItem(tr("newest"), int(SurveyMeasure::Newest));
    measureBox->addItem(tr("mean"), int(SurveyMeasure::Mean));
    measureBox->addItem(tr("lowest"), int(SurveyMeasure::Lowest));
    measureBox->setToolTip(tr("Which value of each point's readings is mapped: the newest, or "
                                          "the mean or lowest of the seconds the point was taken over"));
    top->addWidget(measureBox);
    top->addWidget(new QLabel(tr("Reach:")));
    reachBox = new QDoubleSpinBox;
    reachBox->setObjectName(QStringLiteral("coverageReach"));
    reachBox->setRange(0.5, 100);
    reachBox->setSingleStep(0.5);
    reachBox->setDecimals(1);
    reachBox->setSuffix(QStringLiteral(" m"));
    reachBox->setValue(kDefaultReachMetres);
    reachBox->setToolTip(tr("How far from a point its measurement counts on the map"));
    top->addWidget(reachBox);
    // Stands in for the reach box on a plan without a scale, where a distance in metres has no
    // meaning; showCompareState() shows one of the two.
    reachLabel = new QLabel(tr("%1 px (the plan has no scale)").arg(kDefaultReachPixels));
    reachLabel->setObjectName(QStringLiteral("coverageReachPixels"));
    top->addWidget(reachLabel);
    top->addStretch(1);
    exportButton = new QPushButton(tr("Export…"));
    exportButton->setObjectName(QStringLiteral("coverageExport"));
    top->addWidget(exportButton);

    auto *second = new QHBoxLayout;
    compareButton = new QPushButton(tr("Compare with…"));
    compareButton->setObjectName(QStringLiteral("coverageCompare"));
    second->addWidget(compareButton);
    compareSideBox = new QComboBox;
    compareSideBox->setObjectName(QStringLiteral("coverageCompareSide"));
    compareSideBox->addItem(tr("this survey is after"));
    compareSideBox->addItem(tr("this survey is before"));
    second->addWidget(compareSideBox);
    stopCompareButton = new QPushButton(tr("Stop comparing"));
    stopCompareButton->setObjectName(QStringLiteral("coverageStopCompare"));
    second->addWidget(stopCompareButton);
    compareLabel = new QLabel;
    compareLabel->setObjectName(QStringLiteral("coverageCompareText"));
    second->addWidget(compareLabel, 1);
    reportButton = new QPushButton(tr("Survey report…"));
    reportButton->setObjectName(QStringLiteral("coverageReport"));
    second->addWidget(reportButton);
    predictedButton = new QPushButton(tr("Predicted coverage…"));
    predictedButton->setObjectName(QStringLiteral("coveragePredicted"));
    predictedButton->setToolTip(tr("A model of each reader fitted from this survey: its map over the whole plan, "
                                   "\"what if\" and where to add readers"));
    second->addWidget(predictedButton);

    shareLabel = new QLabel;
    shareLabel->setObjectName(QStringLiteral("coverageShare"));
    shareLabel->setWordWrap(true);
    reportLabel = new QLabel;
    reportLabel->setObjectName(QStringLiteral("coverageReportText"));
    differenceLegendLabel = new QLabel;
    differenceLegendLabel->setObjectName(QStringLiteral("coverageDifferenceLegend"));
    differenceLegendLabel->setPixmap(QPixmap::fromImage(differenceLegend()));
    differenceLegendLabel->setToolTip(tr("After minus before, in signal units"));
    auto *third = new QHBoxLayout;
    third->addWidget(shareLabel, 1);
    third->addWidget(new LocatingAccuracyLabel(survey, window));
    locatingErrorsButton = new QPushButton(tr("Positioning error map…"));
    locatingErrorsButton->setObjectName(QStringLiteral("coverageLocatingErrors"));
    locatingErrorsButton->setToolTip(tr("Where on the plan a tag is located worst: each survey point coloured by "
                                        "how far from where it was taken it is located"));
    third->addWidget(locatingErrorsButton);
    third->addWidget(differenceLegendLabel);
    third->addWidget(reportLabel);

    view = new CoverageView;
    view->setObjectName(QStringLiteral("coverageView"));
    m_scroll = new QScrollArea;
    // This puts the view into the scroll area's viewport, which CoverageView::scrollArea() relies
    // on. The scroll area is not told to resize its widget, so the view keeps the size it sets for
    // itself by the zoom.
    m_scroll->setWidget(view);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(second);
    column->addLayout(third);
    column->addWidget(m_scroll, 1);
    resize(900, 680);

    // The same zoom keys as the map of the main window.
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { view->setZoom(zoomStep(view->zoom(), 1, std::min(1.0, view->fitZoom()))); });
    // On many keyboards the plus sign shares a key with the equals sign and needs Shift, so the
    // unshifted key zooms in too.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { view->setZoom(zoomStep(view->zoom(), 1, std::min(1.0, view->fitZoom()))); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { view->setZoom(zoomStep(view->zoom(), -1, std::min(1.0, view->fitZoom()))); });
    // Back to one screen pixel for each plan pixel, around the middle of the visible part.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { view->setZoom(1.0); });

    // The prediction window is made at the first click and kept; later clicks bring its figures up
    // to date and raise it.
    connect(predictedButton, &QPushButton::clicked, this, [this] {
        if (!m_predicted) {
            m_predicted = new PredictedWindow(m_survey, m_window);
            // Makes it belong to this window while it stays a window of its own. Changing the
            // parent hides a widget and resets its position, so moving and showing it come
            // afterwards.
            m_predicted->setParent(this, Qt::Window);
            m_predicted->move(geometry().topRight() + QPoint(8, 0));
        } else {
            m_predicted->refresh();
        }
        m_predicted->show();
        m_predicted->raise();
    });
    connect(readerBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(thresholdBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(measureBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(reachBox, &QDoubleSpinBox::valueChanged, this, &CoverageWindow::refresh);
    connect(compareSideBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(exportButton, &QPushButton::clicked, this, &CoverageWindow::exportClicked);
    connect(compareButton, &QPushButton::clicked, this, &CoverageWindow::compareClicked);
    connect(stopCompareButton, &QPushButton::clicked, this, &CoverageWindow::stopComparing);
    connect(reportButton, &QPushButton::clicked, this, &CoverageWindow::reportClicked);
    connect(locatingErrorsButton, &QPushButton::clicked, this, &CoverageWindow::showLocatingErrors);
    // While the window is hidden the map is not recomputed, and the scene stays as the last
    // refresh left it.
    connect(survey, &SurveyController::pointsChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    // A plan scale set or cleared changes the reach and the scale bar.
    connect(window, &MapWindow::layoutSnapshotChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    fillReaders();
    showCompareState();
    refresh();
}

// The reach box counts only on a plan with a scale: 3 m at 20 pixels per metre make 60 pixels.
// Without a scale the fixed 120 pixels apply, whatever the box holds. The cell size stays at its
// default, so two surveys mapped with these options share the same grid.
CoverageOptions CoverageWindow::options() const
{
    CoverageOptions options;
    options.reach = coverageReachPixels(m_window->layoutSnapshot().pixelsPerMetre, reachBox->value());
    options.measure = SurveyMeasure(measureBox->currentData().toInt());
    return options;
}

// Matches the controls to whether a comparison is on and whether the plan has a scale. It does not
// compute the map; refresh() calls it before doing so.
void CoverageWindow::showCompareState()
{
    const bool comparing = !m_comparedFile.isEmpty();
    compareSideBox->setVisible(comparing);
    stopCompareButton->setVisible(comparing);
    compareLabel->setVisible(comparing);
    differenceLegendLabel->setVisible(comparing);
    // A difference map has no threshold, so the choice is greyed out but keeps its value for the
    // ordinary map and the report.
    thresholdBox->setEnabled(!comparing);
    const bool scaled = m_window->layoutSnapshot().hasPlanScale();
    reachBox->setVisible(scaled);
    reachLabel->setVisible(!scaled);
    if (!comparing)
        return;
    const QString thisSurvey = QFileInfo(m_survey->filePath()).fileName();
    const QString other = QFileInfo(m_comparedFile).fileName();
    const bool thisIsAfter = compareSideBox->currentIndex() == 0;
    // exportTo() takes this text over as the caption of a difference map.
    compareLabel->setText(tr("Difference: %1 (after) minus %2 (before)")
                              .arg(thisIsAfter ? thisSurvey : other, thisIsAfter ? other : thisSurvey));
}

// Rebuilds the list and keeps the chosen reader by its slot, not by its position. If that slot is
// gone, findData() gives -1 and the choice falls back to the first entry, the best of all readers.
void CoverageWindow::fillReaders()
{
    const int chosen = readerBox->currentData().toInt();
    // Clearing and filling the box changes its current entry; unblocked, each such change would
    // call refresh() in the middle of the rebuilding.
    const QSignalBlocker block(readerBox);
    readerBox->clear();
    readerBox->addItem(tr("all readers (best)"), 0);
    // A name of a few hundred characters would make the box, and with it the window, wider than
    // the screen: the list shows it shortened, the tooltip whole.
    const QFontMetrics metrics(readerBox->font());
    for (const SurveyReader &r : m_survey->layoutReaders()) {
        readerBox->addItem(metrics.elidedText(r.name, Qt::ElideRight, kReaderListWidth), r.slot);
        readerBox->setItemData(readerBox->count() - 1, r.name, Qt::ToolTipRole);
    }
    readerBox->setCurrentIndex(std::max(0, readerBox->findData(chosen)));
    readerBox->setToolTip(readerText());
}

// The full name comes from the tooltip, since the entry's own text may be shortened. The first
// entry, and a box with nothing chosen, mean all readers.
QString CoverageWindow::readerText() const
{
    return readerBox->currentIndex() <= 0 ? tr("all readers (best)")
                                          : readerBox->currentData(Qt::ToolTipRole).toString();
}

// Brings the whole window up to date from the survey, the layout and the controls. The order
// matters: an outdated reader list or comparison is cleared away first, because the slot, the
// labels and the kind of map depend on them.
void CoverageWindow::refresh()
{
    // The list has one entry more than there are readers, for the best of all.
    if (readerBox->count() != m_survey->layoutReaders().size() + 1)
        fillReaders();
    readerBox->setToolTip(readerText());
    // A comparison was loaded against the readers of one layout; another layout ends it.
    if (!m_comparedFile.isEmpty() && m_comparedLayout != m_window->layoutSnapshot().file) {
        m_comparedFile.clear();
        m_comparedPoints.clear();
    }
    showCompareState();
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    const int slot = readerBox->currentData().toInt();
    if (m_comparedFile.isEmpty()) {
        m_scene = makeCoverageScene(m_survey->points(), slot, plan.area.size(), options());
    } else {
        // The chosen side decides which survey is subtracted from which, so switching it swaps
        // better and worse on the map and in the figures.
        const bool thisIsAfter = compareSideBox->currentIndex() == 0;
        const QList<SurveyPoint> &after = thisIsAfter ? m_survey->points() : m_comparedPoints;
        const QList<SurveyPoint> &before = thisIsAfter ? m_comparedPoints : m_survey->points();
        m_scene = makeDifferenceScene(after, before, slot, plan.area.size(), options());
    }
    // The scene was just replaced as a whole, so everything the two makers leave open has to be
    // set again here. The reader marks can simply be appended, as the new scene's list is empty.
    m_scene.plan = plan.picture;
    m_scene.thresholdBand = thresholdBox->currentData().toInt();
    m_scene.pixelsPerMetre = m_window->layoutSnapshot().pixelsPerMetre;
    m_scene.zones = loadZones(m_window->layoutSnapshot().file, m_window->layoutSnapshot().codePage).zones;
    // A layout stores a marker's top left corner; half the marker size leads to the centre that
    // the map draws around.
    for (const DeviceRecord &d : m_window->layoutSnapshot().devices)
        m_scene.readers.append({d.UnitNo, d.DeviceName,
                                QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    if (m_scene.difference) {
        // Without common ground both shares would come out as 0 %, which would read like a site
        // that did not change.
        shareLabel->setText(
            m_scene.change.comparedArea <= 0
                ? tr("The two surveys have no area in common")
                : tr("Better by more than one band: %1 %, worse by more than one band: %2 % of the "
                                 "area surveyed in both")
                      .arg(percentText(m_scene.change.betterShare()), percentText(m_scene.change.worseShare())));
    } else {
        const HoleSummary holes = summariseHoles(m_scene.grid, m_scene.thresholdBand);
        shareLabel->setText(m_scene.points.isEmpty()
                                ? tr("No survey points yet")
                                : tr("%1 % of the surveyed area is below %2 (%3)")
                                      .arg(percentText(holes.holeShare()), thresholdText(m_scene.thresholdBand),
                                           pointsText(m_scene.points.size())));
    }
    // The address is the same as before, but the view has to be told so that it takes the new size
    // and repaints.
    view->setScene(&m_scene);
}

// Writes the scene of the last refresh without computing it anew. The comparison text is added for
// a difference map and left empty otherwise.
bool CoverageWindow::exportTo(const QString &path, QString *error) const
{
    CoverageCaption caption{m_window->layoutSnapshot().fileName(), readerText(), m_window->clock().localTime(),
                            QString()};
    if (m_scene.difference)
        caption.compareText = compareLabel->text();
    return exportCoveragePicture(path, m_scene, caption, error);
}

// Gives the path to write to, or nothing when the user cancels or leaves the name empty. Declining
// to replace a file leads back to the dialog with the same folder and proposal. A folder of that
// name is returned without a question, as there is no file to replace.
std::optional<QString> CoverageWindow::chooseTarget(const QString &folder, const QString &proposedName,
                                                   const QString &filter,
                                                   const std::function<QString(QString)> &withSuffix)
{
    // As Save does: an existing file is replaced only when the user says so; otherwise the
    // dialog comes again. The name is checked with the suffix the file will get.
    while (const std::optional<QString> chosen = m_window->dialogs().saveFile(this, folder, proposedName, filter)) {
        if (chosen->isEmpty())
            return std::nullopt;
        const QString path = withSuffix(QDir::fromNativeSeparators(*chosen));
        const QFileInfo target(path);
        if (!target.exists() || target.isDir())
            return path;
        if (m_window->dialogs().askQuestion(this,
                                            tr("%1\nalready exists.\n\nReplace it?").arg(QDir::toNativeSeparators(path)),
                                            tr("Replace"), tr("Don't replace")))
            return path;
    }
    return std::nullopt;
}

void CoverageWindow::exportClicked()
{
    const QFileInfo layout(m_window->layoutSnapshot().file);
    const std::optional<QString> chosen = chooseTarget(
        layout.absolutePath(), layout.completeBaseName() + (m_scene.difference ? "-difference.png" : "-coverage.png"),
        tr("PNG picture (*.png);;PDF document (*.pdf)"), [](QString path) {
            // Any other ending is kept as part of the name: "map.v2" becomes "map.v2.png", while
            // "map.PDF" stays as it is and is written as a PDF by savePictureFile().
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf"))
                path += QStringLiteral(".png");
            return path;
        });
    if (!chosen)
        return;
    const QString path = *chosen;
    QString error;
    if (!exportTo(path, &error))
        m_window->dialogs().showError(this,
                                      tr("The coverage map was not exported: %1").arg(error));
}

// Loads a second survey and turns the comparison on. The compared fields are set at the very end,
// so a cancelled dialog or a refused file leaves the present map, or an earlier comparison, as it
// was.
void CoverageWindow::compareClicked()
{
    const QFileInfo layout(m_window->layoutSnapshot().file);
    const std::optional<QString> chosen =
        m_window->dialogs().openFile(this, m_window->layoutSnapshot().file.isEmpty() ? QDir::homePath() : layout.absolutePath(),
                                     QString(), tr("Survey files (*.csv)"));
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = QDir::fromNativeSeparators(*chosen);
    const QString name = QFileInfo(path).fileName();
    auto refuse = [&](const QString &why) {
        m_window->dialogs().showError(this, tr("The surveys were not compared: %1").arg(why));
    };
    // Comparing the file infos recognises the same file under another spelling of its path. A
    // survey minus itself would show no change anywhere.
    if (!m_survey->filePath().isEmpty() && QFileInfo(path) == QFileInfo(m_survey->filePath())) {
        refuse(tr("%1 is the survey shown; choose another survey of this layout.").arg(name));
        return;
    }
    // The rows are matched against the readers of the present layout, so slots mean the same in
    // both surveys.
    const SurveyLoad load = loadSurveyFile(path, m_survey->layoutReaders());
    if (!load.error.isEmpty()) {
        // An unreadable file's error names its path already; the rest say what the named file is.
        refuse(load.failure == SurveyLoadFailure::Unreadable ? load.error : QStringLiteral("%1 %2").arg(name, load.error));
        return;
    }
    // A missing file is not reported through the error text, so it needs a check of its own.
    if (!load.found) {
        refuse(tr("%1 does not exist.").arg(path));
        return;
    }
    // Collects what was left out while loading. The notes either explain why nothing is left to
    // compare, or are shown as a notice before a comparison with the remaining points.
    QStringList notes;
    if (!load.skipped.isEmpty())
        notes << tr("Left out what does not match this layout's readers:\n%1")
                     .arg(load.skipped.join(QLatin1Char('\n')));
    if (!load.damaged.isEmpty())
        notes << tr("Left out lines that are not whole rows:\n%1").arg(load.damaged.join(QLatin1Char('\n')));
    if (load.points.isEmpty()) {
        notes.prepend(tr("%1 holds no point measured by this layout's readers.").arg(name));
        refuse(notes.join(QStringLiteral("\n\n")));
        return;
    }
    if (!notes.isEmpty()) {
        notes.prepend(tr("%1: compared %2.").arg(name, pointsText(load.points.size())));
        m_window->dialogs().showError(this, notes.join(QStringLiteral("\n\n")));
    }
    // These three belong together: refresh() takes the file as the sign that a comparison is on,
    // and ends it once the layout's file differs from the one noted here.
    m_comparedFile = path;
    m_comparedLayout = m_window->layoutSnapshot().file;
    m_comparedPoints = load.points;
    refresh();
}

void CoverageWindow::stopComparing()
{
    // Clearing the file is what ends the comparison; the refresh then hides its controls and draws
    // the ordinary map.
    m_comparedFile.clear();
    m_comparedPoints.clear();
    refresh();
}

// Asks for the report's details without blocking: open() returns at once, and the writing starts
// when the dialog is accepted. A survey without points is turned away before anything is asked.
void CoverageWindow::reportClicked()
{
    if (m_survey->points().isEmpty()) {
        m_window->dialogs().showError(
            this, tr("No survey report was written: the survey has no points yet."));
        return;
    }
    // One details dialog at a time; another click brings the open one to the front with what was
    // typed so far.
    if (m_reportDetails) {
        m_reportDetails->raise();
        m_reportDetails->activateWindow();
        return;
    }
    // Who surveyed for whom: asked here and remembered, so the next report has them filled in.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("surveyReportDetails"));
    dialog->setWindowTitle(tr("Survey report"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QSettings settings = userSettings();
    auto *surveyor = new QLineEdit(settings.value(kSurveyorKey).toString());
    surveyor->setObjectName(QStringLiteral("reportSurveyor"));
    auto *customer = new QLineEdit(settings.value(kCustomerKey).toString());
    customer->setObjectName(QStringLiteral("reportCustomer"));
    auto *form = new QFormLayout(dialog);
    form->addRow(tr("Surveyor:"), surveyor);
    form->addRow(tr("Customer:"), customer);
    // The report speaks the interface's language unless the customer reads the other.
    QComboBox *language = makeDocumentLanguageBox(QStringLiteral("reportLanguage"));
    form->addRow(tr("Language:"), language);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Write report…"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The fields belong to the dialog, which deletes itself once closed. Their texts are read
    // before writeReport() begins, so the file dialog it opens no longer depends on them.
    connect(dialog, &QDialog::accepted, this, [this, surveyor, customer, language] {
        writeReport(surveyor->text().trimmed(), customer->text().trimmed(),
                    chosenLanguage(language));
    });
    m_reportDetails = dialog;
    // The dialog deletes itself, so the pointer has to be cleared with it, or the next click would
    // reach for a deleted dialog.
    connect(dialog, &QObject::destroyed, this, [this] { m_reportDetails = nullptr; });
    dialog->open();
}

// Remembers the names, asks for a target, gathers the report's input and writes it. The names are
// stored first and so are kept even when the user then cancels the file dialog.
void CoverageWindow::writeReport(const QString &surveyor, const QString &customer, UiLanguage language)
{
    QSettings settings = userSettings();
    settings.setValue(kSurveyorKey, surveyor);
    settings.setValue(kCustomerKey, customer);
    // Writes the settings out now, so that status() below tells whether storing them worked. A
    // failure does not stop the report; it is added to the closing message.
    settings.sync();
    const QString remembered = settings.status() == QSettings::NoError
                                   ? QString()
                                   : tr(" (the surveyor and customer could not be remembered: %1 "
                                                    "cannot be written)")
                                         .arg(settings.fileName());

    const LayoutSnapshot &layout = m_window->layoutSnapshot();
    const QFileInfo layoutFile(layout.file);
    const std::optional<QString> chosen = chooseTarget(
        layout.file.isEmpty() ? QDir::homePath() : layoutFile.absolutePath(),
        (layout.file.isEmpty() ? QStringLiteral("survey") : layoutFile.completeBaseName()) +
            QStringLiteral("-survey-report.pdf"),
        tr("PDF document (*.pdf)"), [](QString path) {
            if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
                path += QStringLiteral(".pdf");
            return path;
        });
    if (!chosen)
        return;
    const QString path = *chosen;

    // Everything the report says, in its language; what the window says after, in the window's.
    auto reportLanguage = std::make_unique<LanguageScope>(language);
    SurveyReportInput in;
    in.site = layout.file.isEmpty() ? tr("(layout not saved)") : layoutFile.completeBaseName();
    in.layoutFile = layout.file.isEmpty() ? tr("(not saved)") : layoutFile.absoluteFilePath();
    in.date = m_window->clock().localTime();
    const RunSummary &summary = m_window->session().summary();
    // After a run the report names the tags that run used, which can differ from those now in the
    // layout.
    in.tag1 = summary.hasRun() ? summary.tag1() : layout.tag1;
    in.tag2 = summary.hasRun() ? summary.tag2() : layout.tag2;
    in.surveyor = surveyor;
    in.customer = customer;
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    in.plan = plan.picture;
    in.area = plan.area.size();
    in.pixelsPerMetre = layout.pixelsPerMetre;
    in.options = options();
    in.thresholdBand = thresholdBox->currentData().toInt();
    // The report covers the survey of this window even while a comparison is shown; the compared
    // points do not enter it.
    in.points = m_survey->points();
    in.zones = loadZones(layout.file, layout.codePage).zones;
    if (!in.points.isEmpty())
        in.located = leaveOneOutLocated(locatorLayout(), in.points);
    for (const DeviceRecord &d : layout.devices)
        in.readers.append(
            {d.UnitNo, d.DeviceName, QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    fillReaderTable(in, summary, layout);
    // The predicted page: from the open prediction (with its suggestions), else fitted for it.
    if (m_predicted)
        in.prediction = m_predicted->reportPage(in.thresholdBand);
    else if (!in.points.isEmpty())
        in.prediction = PredictedWindow::reportPageFor(in.points, *m_window, in.thresholdBand);

    QString error;
    const bool written = writeSurveyReport(path, in, &error);
    // The language must go back before the messages below, which are for the user of the window
    // and not for the report's reader.
    reportLanguage.reset();
    if (!written) {
        // An earlier success message would otherwise stand beside the new failure.
        reportLabel->clear();
        m_window->dialogs().showError(this, tr("The survey report was not written: %1").arg(error));
        return;
    }
    reportLabel->setText(tr("Report written to %1%2").arg(QFileInfo(path).fileName(), remembered));
    reportLabel->setToolTip(path);
}

// Works on a copy, so the main window's layout is not touched. Where a picture is shown, its size
// is put in, so locating uses the same extent as the drawn plan.
LayoutSnapshot CoverageWindow::locatorLayout() const
{
    LayoutSnapshot layout = m_window->layoutSnapshot();
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    if (!plan.picture.isNull())
        layout.pictureSize = plan.area.size();
    return layout;
}

// Shows the window at once with a waiting text and fills in the figures and the picture when the
// thread has them. The window is built on the first call and used again after that.
void CoverageWindow::showLocatingErrors()
{
    if (!m_locatingErrors) {
        m_locatingErrors = new QWidget(this, Qt::Window);
        m_locatingErrors->setObjectName(QStringLiteral("locatingErrorWindow"));
        m_locatingErrors->setWindowTitle(tr("Positioning error"));
        auto *column = new QVBoxLayout(m_locatingErrors);
        auto *figures = new QLabel;
        // The labels are not kept as members: the code below and the thread's result find them by
        // these object names, so a name must be changed in each place.
        figures->setObjectName(QStringLiteral("locatingErrorFigures"));
        auto *picture = new QLabel;
        picture->setObjectName(QStringLiteral("locatingErrorPicture"));
        auto *legend = new QLabel;
        legend->setObjectName(QStringLiteral("locatingErrorLegend"));
        legend->setWordWrap(true);
        column->addWidget(figures);
        column->addWidget(picture, 1);
        column->addWidget(legend);
    }
    const LayoutSnapshot layout = locatorLayout();
    const QList<SurveyPoint> points = m_survey->points();
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    const bool metres = layout.pixelsPerMetre > 0;
    auto *figures = m_locatingErrors->findChild<QLabel *>(QStringLiteral("locatingErrorFigures"));
    m_locatingErrors->findChild<QLabel *>(QStringLiteral("locatingErrorLegend"))->setText(locatingErrorLegend(metres));
    m_locatingErrors->show();
    m_locatingErrors->raise();
    // Counted up before the check for points, so that a calculation still running from an earlier
    // request cannot overwrite the text for an empty survey.
    const int generation = ++m_locatingErrorsGeneration;
    if (points.isEmpty()) {
        figures->setText(tr("No survey points yet."));
        return;
    }
    figures->setText(tr("positioning on this site: working it out…"));
    // Each point is located with the readers' models fitted without it: seconds for a large
    // survey, so on a thread of its own, on copies; the window takes the picture if it is still
    // there and was not asked again since.
    QPointer<CoverageWindow> self(this);
    // The thread gets copies, so changes to the survey or layout meanwhile do not reach it. The
    // window pointer is merely carried along here and is looked at on the main thread.
    QThread *thread = QThread::create([self, generation, layout, points, plan] {
        const std::vector<LocatedPoint> located = leaveOneOutLocated(layout, points);
        const QString text = locatingAccuracyText(accuracyOf(located, layout.pixelsPerMetre > 0));
        QImage image = locatingErrorImage(plan.picture, plan.area.size(), located, layout.pixelsPerMetre);
        // Limits the picture to the label's purpose: 1800 by 1200 becomes 900 by 600, and a
        // narrower picture stays as it is.
        if (image.width() > 900)
            image = image.scaledToWidth(900, Qt::SmoothTransformation);
        // The result goes through the application object, which is there even if the window has
        // been closed and deleted. Queued, the function runs on the main thread, where labels and
        // pixmaps have to be handled; that is why the thread itself works with a QImage.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, text, image] {
                // The generation differs when the button was pressed again since, and then the
                // newer thread's answer counts.
                if (!self || !self->m_locatingErrors || self->m_locatingErrorsGeneration != generation)
                    return;
                self->m_locatingErrors->findChild<QLabel *>(QStringLiteral("locatingErrorFigures"))->setText(text);
                self->m_locatingErrors->findChild<QLabel *>(QStringLiteral("locatingErrorPicture"))
                    ->setPixmap(QPixmap::fromImage(image));
            },
            Qt::QueuedConnection);
    });
    // No one keeps the thread, so it removes itself when it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

} // namespace korvi
