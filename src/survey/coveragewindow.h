#pragma once

#include "core/language.h"
#include "layout/layoutsnapshot.h"
#include "survey/coveragepicture.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace korvi {

class MapWindow;
class PredictedWindow;
class SurveyController;

// Paints a coverage scene at the floor plan's size times the zoom. Ctrl + wheel zooms around
// the pointer, dragging with the middle button pans the scroll area it stands in.
class CoverageView : public QWidget
{
    Q_OBJECT
public:
    explicit CoverageView(QWidget *parent = nullptr);
    void setScene(const CoverageScene *scene);
    QSize sizeHint() const override;

    double zoom() const { return m_zoom; }
    // Clamped to fit (the whole scene in the scroll area, or 100 % when it is smaller) .. 400 %;
    // `keep` (view coordinates) stays under the same spot of the scroll area.
    void setZoom(double zoom, QPoint keep = QPoint(-1, -1));
    double fitZoom() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QScrollArea *scrollArea() const;
    const CoverageScene *m_scene = nullptr;
    double m_zoom = 1.0;
    bool m_panning = false;
    QPoint m_panFrom;
    int m_wheelRest = 0;
};

// The coverage map: a window of its own beside the main window. The user chooses the reader
// ("all readers (best)" or one), the threshold, the value of each point that is mapped (newest,
// mean or lowest of its window) and, on a plan with a scale, the reach in metres; the view shows
// the interpolated bands over the floor plan with the points and readers on top, and says what
// share of the surveyed area is below the threshold. "Export…" writes the map as PNG or PDF.
//
// "Compare with…" loads a second survey of the layout and shows the difference of the two
// (after minus before, the user says which survey is the later one) on a diverging scale, with
// the shares of the area surveyed in both that got better or worse by more than one band.
// "Survey report…" writes the survey as a PDF report to hand over.
class CoverageWindow : public QWidget
{
    Q_OBJECT
public:
    CoverageWindow(SurveyController *survey, MapWindow *window);

    // Recomputes the map from the survey's points and the current layout.
    void refresh();
    const CoverageScene &scene() const { return m_scene; }
    QString readerText() const;
    // Writes the map to `path` (PNG, or PDF by the suffix); false with a reason.
    bool exportTo(const QString &path, QString *error) const;
    // The survey compared with, while comparing; empty otherwise.
    const QString &comparedFile() const { return m_comparedFile; }
    // The options the map is computed with (reach in pixels, value mapped).
    CoverageOptions options() const;

    QComboBox *readerBox = nullptr;
    QComboBox *thresholdBox = nullptr;
    QComboBox *measureBox = nullptr;
    QDoubleSpinBox *reachBox = nullptr; // metres; shown on a plan with a scale
    QLabel *reachLabel = nullptr;       // the fixed reach of a plan without a scale
    QLabel *shareLabel = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *compareButton = nullptr;
    QComboBox *compareSideBox = nullptr; // this survey is the later one (after) or the earlier
    QPushButton *stopCompareButton = nullptr;
    QLabel *compareLabel = nullptr;
    QLabel *differenceLegendLabel = nullptr; // the scale of the difference map, in signal units
    QPushButton *reportButton = nullptr;
    QLabel *reportLabel = nullptr; // where the last report went
    CoverageView *view = nullptr;
    // Opens the predicted coverage beside this window, fitted anew from the survey.
    QPushButton *predictedButton = nullptr;
    PredictedWindow *predictedWindow() const { return m_predicted; }
    // Opens a small window of the survey's points coloured by how far each was located from
    // where it was taken (each left out), worked out from the points now.
    QPushButton *locatingErrorsButton = nullptr;
    QWidget *locatingErrorsWindow() const { return m_locatingErrors; }

private:
    void exportClicked();
    void compareClicked();
    void stopComparing();
    void reportClicked();
    // The file to write: the save dialog, `withSuffix` applied to its answer, and a question
    // before an existing file is replaced. Nothing when the user cancelled.
    std::optional<QString> chooseTarget(const QString &folder, const QString &proposedName, const QString &filter,
                                        const std::function<QString(QString)> &withSuffix);
    // Asks for the file and writes the report with the surveyor's details.
    void writeReport(const QString &surveyor, const QString &customer, UiLanguage language);
    void fillReaders();
    void showCompareState();
    void showLocatingErrors();
    // The layout as the locator sees it: with the plan's size.
    LayoutSnapshot locatorLayout() const;

    SurveyController *m_survey;
    MapWindow *m_window;
    QScrollArea *m_scroll = nullptr;
    CoverageScene m_scene;
    QString m_comparedFile;
    QString m_comparedLayout; // the layout the compared survey was loaded against
    QList<SurveyPoint> m_comparedPoints;
    QDialog *m_reportDetails = nullptr;
    PredictedWindow *m_predicted = nullptr; // a child window, made on first use
    QWidget *m_locatingErrors = nullptr;    // a child window, made on first use
    int m_locatingErrorsGeneration = 0;     // of the latest picture asked for
};

} // namespace korvi
