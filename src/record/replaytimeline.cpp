/*
 * Builds the small tool window that steers a replay: play and pause, speed, a slider with marks,
 * and the clock of the place played. An indexer reads the recording first; until its index
 * arrives, the slider is disabled and jumps do nothing. While a replay runs, the place comes from
 * the source itself, otherwise from m_place, which the next run starts from. User moves go slider,
 * zero timer, moveTo(), while showPosition() writes the place back to the slider with m_showing
 * set, so that the two directions don't feed each other.
 */
#include "record/replaytimeline.h"

#include "app/mapwindow.h"
#include "record/replaysource.h"
#include "session/runsession.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvi {

namespace {

constexpr int kMarkHeight = 8;
// The window's left column of commands; its foot below them is empty.
constexpr int kLeftColumnWidth = 234;

// Formats as h:mm:ss with the part seconds cut off, so 3725900 gives 1:02:05. Negative input shows
// as 0:00:00, and hours run on past 24.
QString clockText(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TimelineSlider::TimelineSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("replaySlider"));
    // Keeps a strip free at the bottom edge, where paintEvent() draws the marks.
    setMinimumHeight(sizeHint().height() + kMarkHeight + 2);
    setToolTip(tr("Marks: blue a link change, grey a box gone stale, red a gap in the recording"));
}

void TimelineSlider::setMarks(std::shared_ptr<const ReplayIndex> index)
{
    m_index = std::move(index);
    update();
}

// Finds the x of the handle's centre for a value. The handle travels only the width less its own:
// 640 wide with a handle of 20, the lowest value lies at 10 and the highest at 630. Marks placed
// between these ends line up with the handle.
int TimelineSlider::xOfValue(int value) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = width() - handle.width();
    return handle.width() / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span);
}

void TimelineSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (!m_index || m_index->durationMs() <= 0)
        return;
    QPainter painter(this);
    const std::vector<quint8> &bins = m_index->markBins();
    const double binMs = double(m_index->markBinMs());
    const int left = xOfValue(minimum()), right = xOfValue(maximum());
    const int top = height() - kMarkHeight;
    // One column of pixels at a time, with the marks of every bin it covers.
    const double msPerPixel = double(m_index->durationMs()) / std::max(1, right - left);
    for (int x = left; x <= right; ++x) {
        const double from = (x - left) * msPerPixel, to = from + msPerPixel;
        quint8 bits = 0;
        // Starts at the bin that holds the column's first moment. With bins of 1000 ms and 2500 ms
        // per pixel, the second column covers 2500 to 5000 and collects bins 2, 3 and 4, so a
        // short event still shows on a long recording.
        for (size_t b = size_t(from / binMs); b < bins.size() && double(b) * binMs < to; ++b)
            bits |= bins[b];
        // The order matters: a gap fills the full height, then stale takes the lower half and link
        // the upper half over it.
        if (bits & ReplayIndex::GapMark)
            painter.fillRect(x, top, 1, kMarkHeight, QColor(220, 60, 60));
        if (bits & ReplayIndex::StaleMark)
            painter.fillRect(x, top + kMarkHeight / 2, 1, kMarkHeight / 2, QColor(110, 110, 110));
        if (bits & ReplayIndex::LinkMark)
            painter.fillRect(x, top, 1, kMarkHeight / 2, QColor(30, 80, 220));
    }
}

ReplayTimeline::ReplayTimeline(MapWindow &window, const QString &path, double speed)
    : QWidget(&window, Qt::Tool), m_window(window), m_path(path)
{
    setObjectName(QStringLiteral("replayTimeline"));
    setWindowTitle(tr("Replay of %1").arg(QFileInfo(path).fileName()));

    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("replayPlay"));
    m_play->setText(tr("Play"));
    m_play->setFocusPolicy(Qt::NoFocus);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("replaySpeed"));
    m_speed->setFocusPolicy(Qt::NoFocus);
    QList<double> speeds{1, 2, 5, 10, 20, 50, 100};
    // A speed outside the list joins it in order, 3 between 2 and 5. Zero or a negative speed adds
    // nothing and selects 1 below.
    if (speed > 0 && !speeds.contains(speed)) {
        speeds << speed;
        std::sort(speeds.begin(), speeds.end());
    }
    for (double s : speeds)
        m_speed->addItem(tr("×%1").arg(s), s);
    m_speed->setCurrentIndex(int(speeds.indexOf(speed > 0 ? speed : 1.0)));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("replayClock"));
    m_clock->setWordWrap(true);
    m_slider = new TimelineSlider(this);
    m_slider->setEnabled(false);
    m_slider->setRange(0, 0);
    // The slider counts in units of kUnitMs, so steps given in milliseconds are divided by it.
    m_slider->setSingleStep(int(kKeyStepMs / kUnitMs));
    m_slider->setPageStep(int(60000 / kUnitMs));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("replayProgress"));
    m_progress->setRange(0, 1000);
    m_status = new QLabel(tr("Reading the recording…"), this);
    m_status->setObjectName(QStringLiteral("replayStatus"));
    m_status->setWordWrap(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_play);
    row->addWidget(m_speed);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(row);
    layout->addWidget(m_clock);
    layout->addWidget(m_slider);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    resize(640, sizeHint().height());

    auto key = [this](Qt::Key k, auto what) {
        auto *shortcut = new QShortcut(QKeySequence(k), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, what);
    };
    key(Qt::Key_Space, [this] { togglePlay(); });
    key(Qt::Key_Left, [this] { goTo(position() - kKeyStepMs); });
    key(Qt::Key_Right, [this] { goTo(position() + kKeyStepMs); });
    key(Qt::Key_Home, [this] { goTo(0); });
    key(Qt::Key_End, [this] { goTo(m_index ? m_index->durationMs() : 0); });

    connect(m_play, &QToolButton::clicked, this, &ReplayTimeline::togglePlay);
    // Reaches a running replay at once; with none running, prepare() reads the chosen speed for
    // the next one.
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this](int) {
        if (ReplaySource *r = replay())
            r->setSpeed(this->speed());
    });
    // Every move of the slider by the user goes to its moment; moves faster than the map can
    // follow are taken together.
    m_seek.setSingleShot(true);
    connect(&m_seek, &QTimer::timeout, this, &ReplayTimeline::seekToSlider);
    // m_showing tells the slider's moves by showPosition() and onIndexFinished() from the user's,
    // which alone may seek. The pending timer needs no restart, as seekToSlider() reads the value
    // when it fires.
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        if (!m_showing && !m_seek.isActive())
            m_seek.start(0);
    });
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, &ReplayTimeline::showPosition);

    // The replay object itself is needed (its position, seeks); its run's end comes through the
    // session as every run's does.
    connect(&window.session(), &RunSession::sourceCreated, this, &ReplayTimeline::onSourceCreated);
    connect(&window.session(), &RunSession::runStopped, this, [this] {
        if (!m_replay)
            return;
        // Keeps the place reached, since position() falls back to m_place once the replay no
        // longer runs. A run of another kind of source has left m_replay null and doesn't touch
        // the place.
        m_place = m_replay->position();
        m_refresh.stop();
        QTimer::singleShot(0, this, &ReplayTimeline::showPosition);
    });
    connect(&m_indexer, &ReplayIndexer::progressed, this, [this](qint64 done, qint64 total) {
        m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
    });
    connect(&m_indexer, &ReplayIndexer::finished, this, &ReplayTimeline::onIndexFinished);
    window.installEventFilter(this);
    // Started after its signals are connected, so that neither progress nor the result can be
    // missed.
    m_indexer.start(path);
    showPosition();
    // A window already on screen sends no further Show event for eventFilter() to act on.
    if (window.isVisible())
        QTimer::singleShot(0, this, [this] { placeBesideWindow(); });
}

// Only watches: events go on to the window. Placing waits for the event loop, so it runs after the
// window has handled its own Show.
bool ReplayTimeline::eventFilter(QObject *watched, QEvent *event)
{
    // The timeline comes and goes with the window.
    if (watched == &m_window && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { placeBesideWindow(); });
    else if (watched == &m_window && event->type() == QEvent::Hide)
        hide();
    return QWidget::eventFilter(watched, event);
}

// Chooses the place on the first call only; later calls just show the timeline again where it was
// left.
void ReplayTimeline::placeBesideWindow()
{
    if (!m_placed) {
        // Beside the window, never over its controls: under it when the screen has room, else to
        // its right, else over the foot of its left column, which the commands leave empty.
        const QRect main = m_window.frameGeometry();
        const QScreen *screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 900);
        // A window's frame as the main window's shows it (this one has none before it is shown).
        const QSize frame = main.size() - m_window.size();
        QRect place;
        // Counts this window's own frame too: with the main window's bottom at 900, a height of
        // 120 and a frame of 30, it needs 1054 within the screen's free area.
        if (main.bottom() + 4 + height() + frame.height() <= area.bottom()) {
            place = QRect(main.left(), main.bottom() + 4, std::min(std::max(main.width() / 2, 520), area.width()), height());
        } else if (main.right() + 4 + 420 <= area.right()) {
            place = QRect(main.right() + 4, main.top(), std::min(640, area.right() - main.right() - 4), height());
        } else {
            const QRect column(m_window.mapToGlobal(QPoint(0, 0)), QSize(kLeftColumnWidth, m_window.height()));
            // The frame has to fit in the column as well, so a frame 16 wide leaves 218 for the
            // contents.
            const int w = kLeftColumnWidth - frame.width();
            // The wrapped labels need more height at this narrow width; sizeHint() serves when the
            // layout gives no height for a width.
            const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
            place = QRect(QPoint(column.left(), std::min(column.bottom(), area.bottom()) - h - frame.height()),
                          QSize(w, h));
        }
        resize(place.size());
        move(place.topLeft());
        m_placed = true;
    }
    show();
}

// Null unless a replay is running, so callers use it to choose between acting on the source and on
// the stored place.
ReplaySource *ReplayTimeline::replay() const
{
    return m_replay && m_replay->isRunning() ? m_replay.data() : nullptr;
}

double ReplayTimeline::speed() const
{
    return m_speed->currentData().toDouble();
}

qint64 ReplayTimeline::position() const
{
    if (const ReplaySource *r = replay())
        return r->position();
    return m_place;
}

// Hands a source the settings it begins with, so it belongs before start(). A place equal to the
// recording's length counts as the end and gives 0.
void ReplayTimeline::prepare(ReplaySource &source)
{
    source.setIndex(m_index);
    source.setSpeed(speed());
    // From the slider's place; at the end, from the start again.
    source.setStartPosition(m_index && m_place < m_index->durationMs() ? m_place : 0);
    source.setPaused(m_startPaused);
}

// A source of another kind clears m_replay, and the controls then act as with no replay running.
void ReplayTimeline::onSourceCreated(RunEventSource *source)
{
    m_replay = qobject_cast<ReplaySource *>(source);
    if (!m_replay)
        return;
    m_refresh.start();
    QTimer::singleShot(0, this, &ReplayTimeline::showPosition);
}

// A null index means failure: the slider stays disabled and replays start from 0. indexReady() is
// emitted either way, so it doesn't promise an index. An incomplete index is used up to its
// length.
void ReplayTimeline::onIndexFinished(std::shared_ptr<const ReplayIndex> index, const QString &error)
{
    m_progress->hide();
    m_index = std::move(index);
    if (!m_index) {
        m_status->setText(tr("This recording can only be played from its start: %1").arg(error));
        emit indexReady();
        return;
    }
    m_status->setText(m_index->isComplete()
                          ? QString()
                          : tr("The recording is whole up to %1: %2")
                                .arg(clockText(m_index->durationMs()), m_index->endNote()));
    m_status->setVisible(!m_status->text().isEmpty());
    // Changing the range can move the value, which must not count as a user's move.
    m_showing = true;
    m_slider->setRange(0, int(std::min<qint64>(m_index->durationMs() / kUnitMs, std::numeric_limits<int>::max())));
    m_showing = false;
    m_slider->setMarks(m_index);
    m_slider->setEnabled(true);
    if (m_replay)
        m_replay->setIndex(m_index);
    showPosition();
    emit indexReady();
}

void ReplayTimeline::togglePlay()
{
    if (ReplaySource *r = replay()) {
        r->setPaused(!r->isPaused());
        showPosition();
        return;
    }
    // No replay going on: Start plays from the slider's place.
    m_window.startRun();
}

void ReplayTimeline::goTo(qint64 elapsedMs)
{
    if (m_index)
        moveTo(std::clamp<qint64>(elapsedMs, 0, m_index->durationMs()));
}

void ReplayTimeline::seekToSlider()
{
    moveTo(qint64(m_slider->value()) * kUnitMs);
}

// A running replay seeks. Otherwise the place is stored for the next start, and if the window
// still holds a run's map, a paused run is started there so that the map shows the chosen moment.
void ReplayTimeline::moveTo(qint64 elapsedMs)
{
    if (ReplaySource *r = replay()) {
        r->seek(elapsedMs);
    } else {
        m_place = elapsedMs;
        // At the end the held map already shows the end.
        if (m_index && m_window.holdsRunMap() && elapsedMs < m_index->durationMs()) {
            // Set only around startRun(), for prepare() to pass on; left set, the next ordinary
            // start would begin paused.
            m_startPaused = true;
            m_window.startRun();
            m_startPaused = false;
        }
    }
    showPosition();
}

void ReplayTimeline::showPosition()
{
    const ReplaySource *r = replay();
    const qint64 pos = position();
    m_play->setText(r && !r->isPaused() ? tr("Pause") : tr("Play"));
    m_play->setToolTip(r ? tr("Space plays or pauses") : tr("Start plays from the slider's place"));
    // A handle the user is holding is left alone, or the refresh would pull it back during a drag.
    if (!m_slider->isSliderDown()) {
        m_showing = true;
        // The division drops the part below one unit. Without m_showing, each refresh would seek
        // the replay back to that rounded place.
        m_slider->setValue(int(pos / kUnitMs));
        m_showing = false;
    }
    if (!m_index) {
        m_clock->setText(tr("%1 (index not ready)").arg(clockText(pos)));
        return;
    }
    const QString when = QDateTime::fromMSecsSinceEpoch(m_index->wallAt(pos), Qt::LocalTime)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_clock->setText(tr("%1   %2 / %3").arg(when, clockText(pos), clockText(m_index->durationMs())));
}

} // namespace korvi
