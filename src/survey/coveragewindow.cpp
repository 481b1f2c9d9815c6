#include "survey/coveragewindow.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "app/mapzoom.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "survey/surveycontroller.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvi {

CoverageView::CoverageView(QWidget *parent) : QWidget(parent) {}

void CoverageView::setScene(const CoverageScene *scene)
{
    m_scene = scene;
    resize(sizeHint());
    update();
}

QSize CoverageView::sizeHint() const
{
    if (!m_scene)
        return QSize(400, 300);
    if (m_zoom == 1.0)
        return m_scene->area;
    return QSize(std::max(1, int(std::lround(m_scene->area.width() * m_zoom))),
                 std::max(1, int(std::lround(m_scene->area.height() * m_zoom))));
}

QScrollArea *CoverageView::scrollArea() const
{
    // The view stands in the scroll area's viewport.
    QWidget *viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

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

void CoverageView::setZoom(double zoom, QPoint keep)
{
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
    const QPoint inView(keep.x() - h->value(), keep.y() - v->value());
    const double planX = keep.x() / m_zoom, planY = keep.y() / m_zoom;
    m_zoom = zoom;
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
        p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1.0);
    }
    paintCoverage(p, *m_scene);
}

void CoverageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        setZoom(zoomStep(m_zoom, steps, std::min(1.0, fitZoom())), event->position().toPoint());
    event->accept();
}

void CoverageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    m_panning = true;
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

CoverageWindow::CoverageWindow(SurveyController *survey, MapWindow *window)
    : QWidget(nullptr, Qt::Window), m_survey(survey), m_window(window)
{
    setObjectName(QStringLiteral("coverageWindow"));
    setWindowTitle(QStringLiteral("Coverage map"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Reader:")));
    readerBox = new QComboBox;
    readerBox->setObjectName(QStringLiteral("coverageReader"));
    top->addWidget(readerBox);
    top->addWidget(new QLabel(QStringLiteral("Threshold:")));
    thresholdBox = new QComboBox;
    thresholdBox->setObjectName(QStringLiteral("coverageThreshold"));
    for (int band = 1; band < 8; ++band)
        thresholdBox->addItem(thresholdText(band), band);
    thresholdBox->setCurrentIndex(2); // at least 141
    top->addWidget(thresholdBox);
    shareLabel = new QLabel;
    shareLabel->setObjectName(QStringLiteral("coverageShare"));
    top->addWidget(shareLabel, 1);
    exportButton = new QPushButton(QStringLiteral("Export…"));
    exportButton->setObjectName(QStringLiteral("coverageExport"));
    top->addWidget(exportButton);

    view = new CoverageView;
    view->setObjectName(QStringLiteral("coverageView"));
    m_scroll = new QScrollArea;
    m_scroll->setWidget(view);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_scroll, 1);
    resize(900, 680);

    // The same zoom keys as the map of the main window.
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { view->setZoom(zoomStep(view->zoom(), 1, std::min(1.0, view->fitZoom()))); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { view->setZoom(zoomStep(view->zoom(), 1, std::min(1.0, view->fitZoom()))); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { view->setZoom(zoomStep(view->zoom(), -1, std::min(1.0, view->fitZoom()))); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { view->setZoom(1.0); });

    connect(readerBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(thresholdBox, &QComboBox::currentIndexChanged, this, &CoverageWindow::refresh);
    connect(exportButton, &QPushButton::clicked, this, &CoverageWindow::exportClicked);
    connect(survey, &SurveyController::pointsChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    fillReaders();
    refresh();
}

void CoverageWindow::fillReaders()
{
    const int chosen = readerBox->currentData().toInt();
    const QSignalBlocker block(readerBox);
    readerBox->clear();
    readerBox->addItem(QStringLiteral("all readers (best)"), 0);
    for (const SurveyReader &r : m_survey->layoutReaders())
        readerBox->addItem(r.name, r.slot);
    readerBox->setCurrentIndex(std::max(0, readerBox->findData(chosen)));
}

QString CoverageWindow::readerText() const
{
    return readerBox->currentIndex() <= 0 ? QStringLiteral("all readers (best)") : readerBox->currentText();
}

void CoverageWindow::refresh()
{
    if (readerBox->count() != m_survey->layoutReaders().size() + 1)
        fillReaders();
    const MapWindow::FloorPlan plan = m_window->floorPlan();
    m_scene = makeCoverageScene(m_survey->points(), readerBox->currentData().toInt(), plan.area.size());
    m_scene.plan = plan.picture;
    m_scene.thresholdBand = thresholdBox->currentData().toInt();
    for (const DeviceRecord &d : m_window->layoutSnapshot().devices)
        m_scene.readers.append({d.UnitNo, d.DeviceName,
                                QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    const HoleSummary holes = summariseHoles(m_scene.grid, m_scene.thresholdBand);
    shareLabel->setText(
        m_scene.points.isEmpty()
            ? QStringLiteral("No survey points yet")
            : QStringLiteral("%1 % of the surveyed area is below %2 (%3)")
                  .arg(QString::number(100 * holes.holeShare(), 'f', 1), thresholdText(m_scene.thresholdBand),
                       m_scene.points.size() == 1 ? QStringLiteral("1 point")
                                                  : QStringLiteral("%1 points").arg(m_scene.points.size())));
    view->setScene(&m_scene);
}

bool CoverageWindow::exportTo(const QString &path, QString *error) const
{
    const CoverageCaption caption{m_window->layoutSnapshot().fileName(), readerText(),
                                  m_window->clock().localTime()};
    return exportCoveragePicture(path, m_scene, caption, error);
}

void CoverageWindow::exportClicked()
{
    const QFileInfo layout(m_window->layoutSnapshot().file);
    const std::optional<QString> chosen =
        m_window->dialogs().saveFile(this, layout.absolutePath(), layout.completeBaseName() + "-coverage.png",
                                     QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)"));
    if (!chosen)
        return;
    QString path = *chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf"))
        path += QStringLiteral(".png");
    QString error;
    if (!exportTo(path, &error))
        m_window->dialogs().showError(this,
                                      QStringLiteral("The coverage map was not exported: %1").arg(error));
}

} // namespace korvi
