#pragma once

// The predicted coverage beside the measured one: a model of each reader fitted from the
// survey, its map over the whole plan (one reader or the best), shaded where the model is unsure,
// and "what if": drag a reader, place proposed readers (hollow markers), let the tool suggest
// where to add readers. Nothing here changes the layout; "Add to layout" hands a proposed reader
// to the window's edit mode, where Save writes it as any other.

#include "survey/predictedmap.h"
#include "survey/predictedpicture.h"
#include "survey/readermodel.h"
#include "survey/suggestreaders.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QThread;

namespace korvi {

struct ReportPrediction;
class MapWindow;
class SurveyController;

// Paints a predicted scene at the plan's size; reports presses, drags and releases in plan pixels.
class PredictedView : public QWidget
{
    Q_OBJECT
public:
    explicit PredictedView(QWidget *parent = nullptr);
    void setScene(const PredictedScene *scene);
    QSize sizeHint() const override;

signals:
    void pressed(QPoint planPos);
    void dragged(QPoint planPos);
    void released(QPoint planPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const PredictedScene *m_scene = nullptr;
};

// What the survey report shows of the prediction: the best map, the honesty figures and the
// suggestions when made.
struct PredictionSummary
{
    bool valid = false;
    HonestyFigures honesty;
    QList<QPointF> suggested;
    double shareBefore = 0, shareAfter = 0;
    int suggestThreshold = 0;
    bool suggestWholePlan = false;
};

class PredictedWindow : public QWidget
{
    Q_OBJECT
public:
    PredictedWindow(SurveyController *survey, MapWindow *window);
    ~PredictedWindow() override;

    // Fits the model again from the survey's points and the layout, and drops every "what if".
    void refresh();
    const PredictedMap &map() const { return m_map; }
    const PredictedScene &scene() const { return m_scene; }
    const ReaderModel &model() const { return m_model; }
    int threshold() const;
    bool honestyReady() const { return m_honestyReady; }
    PredictionSummary summary() const;
    // The survey report's page of the prediction: the readers where they stand (no "what if"
    // but the suggestions, when made).
    ReportPrediction reportPage(int thresholdBand) const;
    // The same page for a survey without an open prediction: fitted here, without the held-out
    // figures (they take long on a large survey) and without suggestions.
    static ReportPrediction reportPageFor(const QList<SurveyPoint> &points, const MapWindow &window, int thresholdBand);
    bool exportTo(const QString &path, QString *error) const;

    QComboBox *readerBox = nullptr;
    QComboBox *thresholdBox = nullptr;
    QComboBox *likeBox = nullptr; // the law a proposed reader gets: the median fitted reader or one
    QPushButton *proposeButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *suggestButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *exportButton = nullptr;
    QLabel *shareLabel = nullptr;
    QLabel *honestyLabel = nullptr;
    QLabel *noteLabel = nullptr;
    PredictedView *view = nullptr;
    // "Suggest readers…": the threshold, the area (surveyed or the whole plan), the fewest
    // readers for a share or a given number.
    QWidget *suggestDialog = nullptr;
    QComboBox *suggestThresholdBox = nullptr;
    QComboBox *suggestAreaBox = nullptr;
    QComboBox *suggestModeBox = nullptr;
    QSpinBox *suggestShareBox = nullptr;
    QSpinBox *suggestCountBox = nullptr;
    QPushButton *suggestOkButton = nullptr;
    QLabel *suggestionLabel = nullptr;

private:
    void rebuildScene();
    void showFigures();
    void startHonesty();
    void pressedAt(QPoint pos);
    void draggedTo(QPoint pos);
    void suggestClicked();
    void runSuggestion();
    void addClicked();
    void exportClicked();
    void select(int slot);
    QList<CoverageReaderMark> readerMarks() const;

    SurveyController *m_survey;
    MapWindow *m_window;
    QScrollArea *m_scroll = nullptr;
    ReaderModel m_model;
    PredictedMap m_map;
    PredictedScene m_scene;
    bool m_placing = false;
    int m_dragging = 0;
    int m_selected = 0;
    std::map<int, std::vector<std::pair<double, double>>> m_heldOut; // per slot
    bool m_honestyReady = false;
    int m_honestyRun = 0;
    QThread *m_honestyThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_honestyCancel;
    Suggestion m_suggestion;
    SuggestOptions m_suggestOptions;
};

} // namespace korvi
