#include "survey/coveragewindow.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "survey/surveycontroller.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
    return m_scene ? m_scene->area : QSize(400, 300);
}

void CoverageView::paintEvent(QPaintEvent *)
{
    if (!m_scene)
        return;
    QPainter p(this);
    paintCoverage(p, *m_scene);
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
