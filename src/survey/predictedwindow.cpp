/*
 * Shows the predicted coverage in a window and lets the user try out changes on it. Mouse and
 * button input changes m_map or the selection; rebuildScene then makes a new m_scene from the map
 * and hands it to the view, and showFigures updates the labels. refresh starts over with a newly
 * fitted model, and a worker thread works out the held-out pairs that the accuracy figures need.
 * The report functions at the end build their page from a map of their own, so dragging in the
 * window does not change the report.
 */
#include "survey/predictedwindow.h"

#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "core/devicerecord.h"
#include "survey/surveycontroller.h"
#include "survey/surveyreport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace korvi {

namespace {

// Takes a share from 0 to 1 and leaves the sign to the caller: 0.954 gives "95.4".
QString percent(double share)
{
    return QString::number(100 * share, 'f', 1);
}

} // namespace

PredictedView::PredictedView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
}

// Keeps the pointer, not a copy, so the scene must live as long as the view may paint it. Call it
// again after the scene has changed, even with the same pointer, since this is what resizes and
// repaints.
void PredictedView::setScene(const PredictedScene *scene)
{
    m_scene = scene;
    if (scene)
        resize(scene->coverage.area.expandedTo(QSize(1, 1)));
    update();
}

QSize PredictedView::sizeHint() const
{
    return m_scene ? m_scene->coverage.area : QSize(400, 300);
}

void PredictedView::paintEvent(QPaintEvent *)
{
    if (!m_scene)
        return;
    QPainter p(this);
    paintPredicted(p, *m_scene);
}

void PredictedView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(event->position().toPoint());
}

void PredictedView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no single button, so the held buttons are tested here, unlike in press
    // and release.
    if (event->buttons() & Qt::LeftButton)
        emit dragged(event->position().toPoint());
}

void PredictedView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(event->position().toPoint());
}

// Builds the widgets first, connects them next and calls refresh last. The combo boxes are filled
// before their signals are connected because rebuildScene uses the view and both boxes, which must
// exist by then.
PredictedWindow::PredictedWindow(SurveyController *survey, MapWindow *window)
    : QWidget(nullptr, Qt::Window), m_survey(survey), m_window(window)
{
    setObjectName(QStringLiteral("predictedWindow"));
    setWindowTitle(tr("Predicted coverage"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Reader:")));
    readerBox = new QComboBox;
    readerBox->setObjectName(QStringLiteral("predictedReader"));
    top->addWidget(readerBox);
    top->addWidget(new QLabel(tr("Threshold:")));
    thresholdBox = new QComboBox;
    thresholdBox->setObjectName(QStringLiteral("predictedThreshold"));
    // The band number travels as item data, and the code reads that rather than the index. Items
    // start at band 1, so index 2 is band 3.
    for (int band = 1; band < 8; ++band)
        thresholdBox->addItem(thresholdText(band), band);
    thresholdBox->setCurrentIndex(2); // at least 141, as the measured map
    top->addWidget(thresholdBox);
    top->addStretch(1);
    exportButton = new QPushButton(tr("Export…"));
    exportButton->setObjectName(QStringLiteral("predictedExport"));
    top->addWidget(exportButton);

    auto *second = new QHBoxLayout;
    proposeButton = new QPushButton(tr("Place proposed reader"));
    proposeButton->setObjectName(QStringLiteral("predictedPropose"));
    proposeButton->setCheckable(true);
    proposeButton->setToolTip(tr("The next click on the map places a proposed reader there"));
    second->addWidget(proposeButton);
    second->addWidget(new QLabel(tr("like:")));
    likeBox = new QComboBox;
    likeBox->setObjectName(QStringLiteral("predictedLike"));
    second->addWidget(likeBox);
    removeButton = new QPushButton(tr("Remove proposed"));
    removeButton->setObjectName(QStringLiteral("predictedRemove"));
    second->addWidget(removeButton);
    resetButton = new QPushButton(tr("Reset"));
    resetButton->setObjectName(QStringLiteral("predictedReset"));
    resetButton->setToolTip(tr("Readers back where they were measured, no proposed readers"));
    second->addWidget(resetButton);
    suggestButton = new QPushButton(tr("Suggest readers…"));
    suggestButton->setObjectName(QStringLiteral("predictedSuggest"));
    second->addWidget(suggestButton);
    addButton = new QPushButton(tr("Add to layout"));
    addButton->setObjectName(QStringLiteral("predictedAdd"));
    addButton->setToolTip(tr("Adds the chosen proposed reader to the layout in edit mode; Save writes it"));
    second->addWidget(addButton);
    second->addStretch(1);

    shareLabel = new QLabel;
    shareLabel->setObjectName(QStringLiteral("predictedShare"));
    shareLabel->setWordWrap(true);
    honestyLabel = new QLabel;
    honestyLabel->setObjectName(QStringLiteral("predictedHonesty"));
    honestyLabel->setWordWrap(true);
    suggestionLabel = new QLabel;
    suggestionLabel->setObjectName(QStringLiteral("predictedSuggestion"));
    suggestionLabel->setWordWrap(true);
    noteLabel = new QLabel;
    noteLabel->setObjectName(QStringLiteral("predictedNote"));
    noteLabel->setWordWrap(true);

    view = new PredictedView;
    view->setObjectName(QStringLiteral("predictedView"));
    m_scroll = new QScrollArea;
    m_scroll->setWidget(view);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(second);
    column->addWidget(shareLabel);
    column->addWidget(honestyLabel);
    column->addWidget(suggestionLabel);
    column->addWidget(noteLabel);
    column->addWidget(m_scroll, 1);
    resize(900, 720);

    // The suggestion's options, in a small window of their own.
    suggestDialog = new QWidget(this, Qt::Dialog);
    suggestDialog->setObjectName(QStringLiteral("predictedSuggestDialog"));
    suggestDialog->setWindowTitle(tr("Suggest readers"));
    auto *form = new QVBoxLayout(suggestDialog);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(tr("Covered at:")));
    suggestThresholdBox = new QComboBox;
    suggestThresholdBox->setObjectName(QStringLiteral("suggestThreshold"));
    // Must offer the same bands in the same order as thresholdBox, because the current index is
    // copied between the two boxes in both directions.
    for (int band = 1; band < 8; ++band)
        suggestThresholdBox->addItem(thresholdText(band), band);
    row1->addWidget(suggestThresholdBox);
    row1->addWidget(new QLabel(tr("over:")));
    suggestAreaBox = new QComboBox;
    suggestAreaBox->setObjectName(QStringLiteral("suggestArea"));
    suggestAreaBox->addItem(tr("the surveyed area"));
    suggestAreaBox->addItem(tr("the whole plan"));
    row1->addWidget(suggestAreaBox);
    form->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    suggestModeBox = new QComboBox;
    suggestModeBox->setObjectName(QStringLiteral("suggestMode"));
    suggestModeBox->addItem(tr("the fewest readers to cover"));
    suggestModeBox->addItem(tr("this many readers:"));
    row2->addWidget(suggestModeBox);
    suggestShareBox = new QSpinBox;
    suggestShareBox->setObjectName(QStringLiteral("suggestShare"));
    suggestShareBox->setRange(1, 100);
    suggestShareBox->setValue(95);
    suggestShareBox->setSuffix(QStringLiteral(" %"));
    row2->addWidget(suggestShareBox);
    suggestCountBox = new QSpinBox;
    suggestCountBox->setObjectName(QStringLiteral("suggestCount"));
    suggestCountBox->setRange(1, 20);
    suggestCountBox->setValue(1);
    // Mode 0, the share, is the initial choice, and the mode signal has not fired yet, so the
    // count has to be switched off by hand.
    suggestCountBox->setEnabled(false);
    row2->addWidget(suggestCountBox);
    form->addLayout(row2);
    auto *row3 = new QHBoxLayout;
    row3->addStretch(1);
    suggestOkButton = new QPushButton(tr("Suggest"));
    suggestOkButton->setObjectName(QStringLiteral("suggestOk"));
    suggestOkButton->setDefault(true);
    row3->addWidget(suggestOkButton);
    auto *cancel = new QPushButton(tr("Cancel"));
    row3->addWidget(cancel);
    form->addLayout(row3);
    connect(suggestModeBox, &QComboBox::currentIndexChanged, this, [this](int mode) {
        suggestShareBox->setEnabled(mode == 0);
        suggestCountBox->setEnabled(mode == 1);
    });
    connect(suggestOkButton, &QPushButton::clicked, this, &PredictedWindow::runSuggestion);
    connect(cancel, &QPushButton::clicked, suggestDialog, &QWidget::hide);

    connect(readerBox, &QComboBox::currentIndexChanged, this, &PredictedWindow::rebuildScene);
    connect(thresholdBox, &QComboBox::currentIndexChanged, this, &PredictedWindow::rebuildScene);
    connect(view, &PredictedView::pressed, this, &PredictedWindow::pressedAt);
    connect(view, &PredictedView::dragged, this, &PredictedWindow::draggedTo);
    connect(view, &PredictedView::released, this, [this](QPoint pos) {
        // The release point is the last step of the drag; only then is the dragged slot cleared,
        // because draggedTo does nothing without one.
        if (m_dragging)
            draggedTo(pos);
        m_dragging = 0;
    });
    connect(proposeButton, &QPushButton::toggled, this, [this](bool on) {
        // This handler is the one place that sets m_placing. pressedAt ends placing by unchecking
        // the button, which comes back here and also clears the note.
        m_placing = on;
        noteLabel->setText(on ? tr("Click on the map where the proposed reader should stand") : QString());
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        if (!m_map.isProposed(m_selected))
            return;
        m_map.removeProposed(m_selected);
        // The removed slot must not stay selected, or the buttons would go on offering actions for
        // a reader that is gone.
        select(0);
        rebuildScene();
    });
    connect(resetButton, &QPushButton::clicked, this, [this] {
        // readerSlots returns a list of its own, so layers can be removed from the map while the
        // loop runs over it.
        for (int slot : m_map.readerSlots()) {
            if (m_map.isProposed(slot))
                m_map.removeProposed(slot);
            else if (m_map.isMoved(slot))
                m_map.resetReader(slot);
        }
        select(0);
        rebuildScene();
    });
    connect(suggestButton, &QPushButton::clicked, this, &PredictedWindow::suggestClicked);
    connect(addButton, &QPushButton::clicked, this, &PredictedWindow::addClicked);
    connect(exportButton, &QPushButton::clicked, this, &PredictedWindow::exportClicked);
    // Another layout, or this one saved (a reader added) or its edits cancelled: fitted anew.
    connect(m_window, &MapWindow::layoutLoaded, this, &PredictedWindow::refresh);
    refresh();
}

// The worker is told to stop before it is waited for, so that closing the window need not sit
// through the whole calculation. The wait is needed because a QThread must not be destroyed while
// it is running.
PredictedWindow::~PredictedWindow()
{
    if (m_honestyThread) {
        m_honestyCancel->store(true);
        m_honestyThread->wait();
        delete m_honestyThread;
    }
}

// The lowest value of the chosen band, which is what coveredShare and honestyOf compare with; the
// drawing takes the band number instead.
int PredictedWindow::threshold() const
{
    return bandLowerBound(thresholdBox->currentData().toInt());
}

// The readers as the layout has them now. Moves made in the prediction are not in here;
// makePredictedScene applies those from the map.
QList<CoverageReaderMark> PredictedWindow::readerMarks() const
{
    QList<CoverageReaderMark> marks;
    for (const DeviceRecord &d : m_window->layoutSnapshot().devices)
        marks.append({d.UnitNo, d.DeviceName, QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    return marks;
}

// Fits a new model to the current layout and survey points and drops what was tried out: the new
// map has no moved or proposed readers, and the last suggestion is cleared. The order matters, as
// the map is made from the model, and select and rebuildScene read the map.
void PredictedWindow::refresh()
{
    const LayoutSnapshot &layout = m_window->layoutSnapshot();
    QList<ModelReader> readers;
    for (const CoverageReaderMark &m : readerMarks())
        readers.append({m.slot, m.name, QPointF(m.centre)});
    ModelOptions options;
    options.pixelsPerMetre = layout.pixelsPerMetre;
    m_model = ReaderModel::fit(readers, m_survey->points(), options);
    m_map = PredictedMap(m_model, m_window->floorPlan().area.size());
    m_suggestion = Suggestion();
    suggestionLabel->clear();
    noteLabel->clear();
    // A drag under way refers to a slot of the old map, so it ends here.
    m_dragging = 0;
    select(0);

    // Clearing and refilling would fire currentIndexChanged and rebuild the scene from a
    // half-filled box. With the signals held back, the one call to rebuildScene below does it once
    // the box is complete.
    const QSignalBlocker blockReaders(readerBox);
    readerBox->clear();
    // Slot 0 means the best of all readers to the map. As the first item it also becomes the
    // choice after each refresh.
    readerBox->addItem(tr("all readers (best)"), 0);
    likeBox->clear();
    // Here 0 is the `like` argument of addProposed, which stands for the median law and not for a
    // reader.
    likeBox->addItem(tr("the median fitted reader"), 0);
    QStringList unfitted;
    for (const ReaderFit &f : m_model.readers()) {
        // Only fitted readers have a layer in the map, so only these can be shown or copied; the
        // others are named in the note with their reason.
        if (f.valid()) {
            readerBox->addItem(f.reader.name, f.reader.slot);
            likeBox->addItem(f.reader.name, f.reader.slot);
        } else {
            unfitted << tr("%1 (%2)").arg(f.reader.name, f.error());
        }
    }
    if (!unfitted.isEmpty())
        noteLabel->setText(tr("Not fitted, too few points: %1").arg(unfitted.join(QStringLiteral(", "))));
    rebuildScene();
    startHonesty();
}

// Starts the held-out calculation again for the current model. The figures count as not ready
// until the new run has finished, so nothing is shown or reported from the old model meanwhile.
void PredictedWindow::startHonesty()
{
    m_honestyReady = false;
    m_heldOut.clear();
    // Each run gets a number so that its finish can be told from that of a later one.
    const int run = ++m_honestyRun;
    honestyLabel->setText(tr("Held-out figures: working them out…"));
    // The old worker is stopped and joined before its flag and pointer are replaced, so at most
    // one runs at a time. This waits on the window's thread until the worker has noticed the flag.
    if (m_honestyThread) {
        m_honestyCancel->store(true);
        m_honestyThread->wait();
        delete m_honestyThread;
        m_honestyThread = nullptr;
    }
    // A new flag for each run: the old one stays set, and reusing it would cancel the new worker
    // at once.
    m_honestyCancel = std::make_shared<std::atomic<bool>>(false);
    // Every point left out in turn with its neighbours: seconds on a large survey, so not on the
    // window's thread. The thread works on a copy of the model.
    auto result = std::make_shared<std::map<int, std::vector<std::pair<double, double>>>>();
    // The worker touches only what it captured: its copy of the model, the shared result and the
    // shared flag. It never reads members of the window, so these need no lock.
    m_honestyThread = QThread::create([model = m_model, result, cancel = m_honestyCancel] {
        for (const ReaderFit &f : model.readers()) {
            if (f.valid())
                (*result)[f.reader.slot] = model.heldOutPairs(f.reader.slot, cancel.get());
        }
    });
    // With `this` as context the handler runs on the window's thread, where labels may be changed.
    // The finish of a replaced run can still be waiting in the event queue, and the run number
    // drops it.
    connect(m_honestyThread, &QThread::finished, this, [this, run, result] {
        if (run != m_honestyRun)
            return;
        // The worker has ended by now, so the result can be moved out without a race.
        m_heldOut = std::move(*result);
        m_honestyReady = true;
        showFigures();
    });
    // Started after the connection is made, so a run that ends at once is not missed.
    m_honestyThread->start();
}

// The one way from the map to the screen: whatever changes the map, the reader or the threshold
// ends up here. m_scene is replaced as a whole, so the plan picture, scale and zones have to be
// set again each time.
void PredictedWindow::rebuildScene()
{
    const int slot = readerBox->currentData().toInt();
    m_scene = makePredictedScene(m_map, slot, m_survey->points(), readerMarks(), thresholdBox->currentData().toInt());
    m_scene.coverage.plan = m_window->floorPlan().picture;
    m_scene.coverage.pixelsPerMetre = m_window->layoutSnapshot().pixelsPerMetre;
    m_scene.coverage.zones = loadZones(m_window->layoutSnapshot().file, m_window->layoutSnapshot().codePage).zones;
    view->setScene(&m_scene);
    showFigures();
}

void PredictedWindow::showFigures()
{
    const int slot = readerBox->currentData().toInt();
    const QString whose = slot == 0 ? tr("the best reader") : readerBox->currentText();
    shareLabel->setText(m_model.readers().empty() || m_survey->points().isEmpty()
                            ? tr("No survey points to fit a model from")
                            : tr("Predicted for %1: %2 % of the plan at %3; shaded where the model is unsure")
                                  .arg(whose, percent(m_map.coveredShare(threshold())), thresholdText(thresholdBox->currentData().toInt())));
    // Until the worker is done the label keeps the waiting text set by startHonesty; its finish
    // calls this method again.
    if (!m_honestyReady)
        return;
    std::vector<std::pair<double, double>> pairs;
    for (const auto &[s, p] : m_heldOut) {
        // For the best reader the pairs of all readers are pooled; for a single reader only its
        // own count.
        if (slot == 0 || s == slot)
            pairs.insert(pairs.end(), p.begin(), p.end());
    }
    // The pairs do not depend on the threshold, so choosing another one only repeats this step and
    // not the slow calculation.
    const HonestyFigures h = honestyOf(pairs, threshold());
    // The four-argument arg fills %1 to %4 in one pass, and the number of readings then takes the
    // remaining %5.
    honestyLabel->setText(h.heldOut == 0
                              ? tr("Held-out figures: no point to hold out")
                              : tr("Held out (each point left out with every point within 1 m): RMS %1, bias %2, "
                                   "in the measured band %3 %, on the measured side of the threshold %4 % (%5 readings)")
                                    .arg(QString::number(h.rms, 'f', 1), QString::number(h.bias, 'f', 1),
                                         percent(h.bandRight), percent(h.thresholdRight))
                                    .arg(h.heldOut));
}

// Sets the reader that Add and Remove act on, with 0 for none. Both apply to proposed readers
// only, so the buttons are off for a measured one. The map must already hold the slot's current
// state.
void PredictedWindow::select(int slot)
{
    m_selected = slot;
    addButton->setEnabled(m_map.isProposed(slot));
    removeButton->setEnabled(m_map.isProposed(slot));
}

// A press either places a proposed reader or picks up the one under the pointer. Both leave its
// slot in m_dragging, so the moves that follow carry it along until the button is released.
void PredictedWindow::pressedAt(QPoint pos)
{
    if (m_placing) {
        const int slot = m_map.addProposed(QPointF(pos), likeBox->currentData().toInt());
        // The button works for one click; unchecking it also ends placing mode through its toggled
        // handler.
        proposeButton->setChecked(false);
        select(slot);
        m_dragging = slot;
        rebuildScene();
        return;
    }
    // The reader whose marker is under the pointer; proposed ones first, they stand on top.
    int hit = 0;
    const QList<int> placed = m_map.readerSlots();
    // Runs backwards and stops at the first hit, so of overlapping markers the later one in the
    // list is taken.
    for (auto it = placed.crbegin(); it != placed.crend() && !hit; ++it) {
        const QPointF at = m_map.positionOf(*it);
        if (std::abs(at.x() - pos.x()) <= kMarkerSize / 2 && std::abs(at.y() - pos.y()) <= kMarkerSize / 2)
            hit = *it;
    }
    // A press on empty ground gives 0, which clears the selection and makes the following moves do
    // nothing.
    select(hit);
    m_dragging = hit;
}

void PredictedWindow::draggedTo(QPoint pos)
{
    if (!m_dragging)
        return;
    // Keeps the reader on the plan when the pointer leaves it: at a width of 800, x = 850 becomes
    // 799 and x = -5 becomes 0. The inner max guards an empty plan, because std::clamp requires
    // its upper bound not to be below the lower.
    const QPoint clamped(std::clamp(pos.x(), 0, std::max(0, m_map.plan().width() - 1)),
                         std::clamp(pos.y(), 0, std::max(0, m_map.plan().height() - 1)));
    m_map.moveReader(m_dragging, QPointF(clamped));
    rebuildScene();
    // Only a measured reader needs this note, as a proposed one is not in the layout anyway. The
    // name comes from readerBox, which lists fitted readers by slot.
    if (!m_map.isProposed(m_dragging))
        noteLabel->setText(tr("%1 moved in the prediction only; the layout is unchanged")
                               .arg(readerBox->itemText(readerBox->findData(m_dragging))));
}

void PredictedWindow::suggestClicked()
{
    suggestThresholdBox->setCurrentIndex(thresholdBox->currentIndex());
    suggestDialog->show();
    suggestDialog->raise();
    suggestDialog->activateWindow();
}

// Reads the dialog, runs the search on the window's thread and puts the result on the map as
// proposed readers. The search is given the fitted model and the survey points, not m_map, so
// readers moved or proposed by hand do not enter into it.
void PredictedWindow::runSuggestion()
{
    SuggestOptions o;
    o.threshold = bandLowerBound(suggestThresholdBox->currentData().toInt());
    o.wholePlan = suggestAreaBox->currentIndex() == 1;
    o.reach = coverageReachPixels(m_window->layoutSnapshot().pixelsPerMetre, kDefaultReachMetres);
    o.plan = m_map.plan();
    // The chosen mode decides the count: 0 when a share is the goal, otherwise the number asked
    // for. The share is passed as a fraction, so 95 in the box becomes 0.95.
    o.count = suggestModeBox->currentIndex() == 1 ? suggestCountBox->value() : 0;
    o.requiredShare = suggestShareBox->value() / 100.0;
    suggestDialog->hide();
    // Kept beside the result, because the summary and the report must state the threshold and area
    // that the search used, not what the boxes show later.
    m_suggestOptions = o;
    m_suggestion = suggestReaders(m_model, m_survey->points(), o);
    // After an error the map and the scene stay as they were, and only the label changes.
    if (!m_suggestion.error.isEmpty()) {
        suggestionLabel->setText(tr("No suggestion: %1").arg(m_suggestion.error));
        return;
    }
    // New proposals join the ones already on the map; Reset is what clears them.
    for (const QPointF &at : m_suggestion.positions)
        m_map.addProposed(at);
    const QString area = o.wholePlan ? tr("the whole plan") : tr("the surveyed area");
    suggestionLabel->setText(
        m_suggestion.positions.isEmpty()
            ? tr("%1 of %2 is covered at %3 already: no reader to add").arg(percent(m_suggestion.shareBefore) + " %", area, thresholdText(suggestThresholdBox->currentData().toInt()))
            : tr("Suggested %n reader(s) for %1 over %2: covered %3 % before, %4 % after", "", int(m_suggestion.positions.size()))
                  .arg(thresholdText(suggestThresholdBox->currentData().toInt()), area, percent(m_suggestion.shareBefore),
                       percent(m_suggestion.shareAfter)));
    // The map then shows the same threshold as the suggestion. If the index does not change no
    // signal fires, so the scene is rebuilt explicitly for the new readers.
    thresholdBox->setCurrentIndex(suggestThresholdBox->currentIndex());
    rebuildScene();
}

void PredictedWindow::addClicked()
{
    if (!m_map.isProposed(m_selected))
        return;
    const QPointF at = m_map.positionOf(m_selected);
    QString error;
    // The map holds marker centres, while the layout wants the top left corner, so half a marker
    // is taken off. This reverses the sum in readerMarks. If the layout refuses the reader, the
    // proposal stays on the map and selected.
    if (!m_window->addReaderForEdit(QPoint(qRound(at.x()) - kMarkerSize / 2, qRound(at.y()) - kMarkerSize / 2), &error)) {
        noteLabel->setText(error);
        return;
    }
    // The proposal has become a reader of the layout and would otherwise stand there twice. It is
    // removed while m_selected still names it.
    m_map.removeProposed(m_selected);
    select(0);
    rebuildScene();
    noteLabel->setText(tr("Added to the layout in edit mode: Save writes it, Cancel drops it"));
}

// Writes the scene as it is on screen, with moved and proposed readers, and names the chosen layer
// in the caption.
bool PredictedWindow::exportTo(const QString &path, QString *error) const
{
    const CoverageCaption caption{QFileInfo(m_window->layoutSnapshot().file).fileName(),
                                  readerBox->currentData().toInt() == 0 ? tr("predicted, best")
                                                                        : tr("predicted: %1").arg(readerBox->currentText()),
                                  QDateTime::currentDateTime(),
                                  QString()};
    return exportPredictedPicture(path, m_scene, caption, error);
}

void PredictedWindow::exportClicked()
{
    const QFileInfo layout(m_window->layoutSnapshot().file);
    const std::optional<QString> chosen =
        m_window->dialogs().saveFile(this, layout.absolutePath(), layout.completeBaseName() + "-predicted.png",
                                     tr("PNG picture (*.png);;PDF document (*.pdf)"));
    // No path means the dialog was cancelled, which is not an error and needs no message.
    if (!chosen)
        return;
    QString path = *chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The type follows from the suffix. Another suffix is kept and ".png" added, so "map.jpg"
    // becomes "map.jpg.png"; the comparison ignores case.
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf"))
        path += QStringLiteral(".png");
    QString error;
    if (!exportTo(path, &error))
        m_window->dialogs().showError(this, tr("The predicted map was not exported: %1").arg(error));
    else
        noteLabel->setText(tr("Exported to %1").arg(path));
}

PredictionSummary PredictedWindow::summary() const
{
    PredictionSummary s;
    // Valid only once the held-out run has finished; the other fields are filled either way, so
    // check this one first.
    s.valid = !m_model.readers().empty() && m_honestyReady;
    std::vector<std::pair<double, double>> pairs;
    // Pools all readers whatever readerBox shows, so the summary does not change with the layer on
    // view.
    for (const auto &[slot, p] : m_heldOut)
        pairs.insert(pairs.end(), p.begin(), p.end());
    s.honesty = honestyOf(pairs, threshold());
    // What the last search returned. Removing or dragging proposals on the map does not change it;
    // refresh clears it.
    s.suggested = m_suggestion.positions;
    s.shareBefore = m_suggestion.shareBefore;
    s.shareAfter = m_suggestion.shareAfter;
    s.suggestThreshold = m_suggestOptions.threshold;
    s.suggestWholePlan = m_suggestOptions.wholePlan;
    return s;
}

} // namespace korvi

namespace korvi {

namespace {

// What makePage needs, whether it comes from an open window or not. The references are not owned,
// so an instance must not outlive the call it is built for. It is filled by position, so a change
// to the order of the fields must be carried into both callers.
struct PageInput
{
    const ReaderModel &model;
    const QList<SurveyPoint> &points;
    const MapWindow &window;
    int thresholdBand;
    const std::map<int, std::vector<std::pair<double, double>>> *heldOut; // null: not worked out
    // Null together with suggestOptions when there was no search; makePage reads the options only
    // after it has found a suggestion with positions.
    const Suggestion *suggestion;
    const SuggestOptions *suggestOptions;
};

// Does the same as readerMarks but from a given layout, so that it also works without a
// PredictedWindow.
QList<CoverageReaderMark> marksOf(const LayoutSnapshot &layout)
{
    QList<CoverageReaderMark> marks;
    for (const DeviceRecord &d : layout.devices)
        marks.append({d.UnitNo, d.DeviceName, QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    return marks;
}

ReportPrediction makePage(const PageInput &in)
{
    ReportPrediction page;
    bool any = false;
    // Without a single fitted reader there is nothing to predict, and the page goes back without
    // its valid flag being set.
    for (const ReaderFit &f : in.model.readers())
        any = any || f.valid();
    if (!any)
        return page;
    page.valid = true;
    const QSize plan = in.window.floorPlan().area.size();
    // Two maps are needed: this one keeps the layout's readers alone for the covered share, while
    // the copy takes the suggested readers and is the one drawn. Both start from the model, so
    // what was dragged in the window stays out of the report.
    PredictedMap asMeasured(in.model, plan);
    PredictedMap map = asMeasured;
    if (in.suggestion) {
        for (const QPointF &at : in.suggestion->positions)
            map.addProposed(at);
    }
    page.scene = makePredictedScene(map, 0, in.points, marksOf(in.window.layoutSnapshot()), in.thresholdBand);
    page.scene.coverage.plan = in.window.floorPlan().picture;
    const double ppm = in.window.layoutSnapshot().pixelsPerMetre;
    page.scene.coverage.pixelsPerMetre = ppm;
    page.scene.coverage.zones = loadZones(in.window.layoutSnapshot().file, in.window.layoutSnapshot().codePage).zones;
    const int threshold = bandLowerBound(in.thresholdBand);
    page.figures.append({PredictedWindow::tr("Model"),
                         PredictedWindow::tr("a distance law per reader with its own offset and slope, fitted to the "
                                             "survey (points where a reader heard nothing included), and the "
                                             "interpolated residuals; shaded where unsure")});
    // Taken from the map without proposals, so the figure describes the layout as it is even when
    // the picture shows suggested readers.
    page.figures.append({PredictedWindow::tr("Predicted covered"),
                         PredictedWindow::tr("%1 % of the plan at %2 with the readers of the layout")
                             .arg(percent(asMeasured.coveredShare(threshold)), thresholdText(in.thresholdBand))});
    if (in.heldOut) {
        std::vector<std::pair<double, double>> pairs;
        for (const auto &[slot, p] : *in.heldOut)
            pairs.insert(pairs.end(), p.begin(), p.end());
        const HonestyFigures h = honestyOf(pairs, threshold);
        page.figures.append({PredictedWindow::tr("Held out"),
                             PredictedWindow::tr("each point left out with every point within 1 m: RMS %1, bias %2, "
                                                 "%3 % in the measured band, %4 % on the measured side of the "
                                                 "threshold (%5 readings)")
                                 .arg(QString::number(h.rms, 'f', 1), QString::number(h.bias, 'f', 1),
                                      percent(h.bandRight), percent(h.thresholdRight))
                                 .arg(h.heldOut)});
    } else {
        page.figures.append({PredictedWindow::tr("Held out"),
                             PredictedWindow::tr("not worked out (open Predicted coverage… before the report)")});
    }
    if (in.suggestion && !in.suggestion->positions.isEmpty()) {
        const Suggestion &s = *in.suggestion;
        page.figures.append({PredictedWindow::tr("Suggested readers"),
                             PredictedWindow::tr("%1 for %2 over %3: covered %4 % before, %5 % after")
                                 .arg(s.positions.size())
                                 .arg(thresholdText(thresholdBandFor(in.suggestOptions->threshold)),
                                      in.suggestOptions->wholePlan ? PredictedWindow::tr("the whole plan")
                                                                   : PredictedWindow::tr("the surveyed area"),
                                      percent(s.shareBefore), percent(s.shareAfter))});
        page.suggestionHeader = {PredictedWindow::tr("Proposal"), PredictedWindow::tr("Position (px)"),
                                 PredictedWindow::tr("Position (m)"), PredictedWindow::tr("Covered after")};
        // One row for each suggested reader. shareAfterEach is read at the same index as
        // positions, so it must be at least as long.
        for (qsizetype i = 0; i < s.positions.size(); ++i) {
            const QPointF at = s.positions[i];
            // Positions in metres need a scale: at 50 pixels per metre, x = 260 is 5.20 m. Without
            // a scale the column shows a dash.
            page.suggestionRows.append(
                {QString::number(i + 1), QStringLiteral("%1, %2").arg(qRound(at.x())).arg(qRound(at.y())),
                 ppm > 0 ? QStringLiteral("%1, %2").arg(at.x() / ppm, 0, 'f', 2).arg(at.y() / ppm, 0, 'f', 2)
                         : QStringLiteral("-"),
                 percent(s.shareAfterEach[i]) + QStringLiteral(" %")});
        }
    }
    return page;
}

} // namespace

// Uses the model and the held-out pairs the window already has, so nothing is fitted again. The
// band is the caller's and need not be the one chosen in the window.
ReportPrediction PredictedWindow::reportPage(int thresholdBand) const
{
    return makePage({m_model, m_survey->points(), *m_window, thresholdBand, m_honestyReady ? &m_heldOut : nullptr,
                     &m_suggestion, &m_suggestOptions});
}

// The page for when there is no prediction window: it fits a model of its own and passes no
// held-out pairs or suggestion, so the page says the figures were not worked out.
ReportPrediction PredictedWindow::reportPageFor(const QList<SurveyPoint> &points, const MapWindow &window,
                                                int thresholdBand)
{
    QList<ModelReader> readers;
    for (const CoverageReaderMark &m : marksOf(window.layoutSnapshot()))
        readers.append({m.slot, m.name, QPointF(m.centre)});
    ModelOptions options;
    options.pixelsPerMetre = window.layoutSnapshot().pixelsPerMetre;
    // A local that makePage only refers to; it has to stay alive until that call returns.
    const ReaderModel model = ReaderModel::fit(readers, points, options);
    return makePage({model, points, window, thresholdBand, nullptr, nullptr, nullptr});
}

} // namespace korvi
