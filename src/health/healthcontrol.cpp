/*
 * Connects the map window to an optional health watch and shows the alerts it raises. A menu
 * provider supplies the entry points, and whether a watch object exists is itself the on/off
 * state. While one exists, its alert signals lead to one handler, which redraws the affected
 * reader's outline on the map and refills the alert list. Outlines and list are both rebuilt from
 * the watch's current state, so either can be refreshed at any time, even with no watch or no list
 * window. Reference tags take another path: they are edited as text, written into the layout file
 * and then passed on as a fresh snapshot.
 */
#include "health/healthcontrol.h"

#include "app/mapwindow.h"
#include "health/healthwatch.h"
#include "layout/inidocument.h"
#include "session/runsession.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvi {

namespace {

// Outline around a status panel, outside its edge so none of its boxes is covered.
constexpr int kOutlineWidth = 3;

// Zero stands for "no time" and gives an empty string; formatted as a date it would show the 1970
// epoch.
QString timeText(qint64 wallMs)
{
    return wallMs ? QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString kindText(AlertKind kind)
{
    switch (kind) {
    case AlertKind::LinkLost: return HealthControl::tr("link lost");
    case AlertKind::Silent: return HealthControl::tr("reader silent");
    case AlertKind::ReferenceLow: return HealthControl::tr("reference tag down");
    case AlertKind::ReportsLow: return HealthControl::tr("reports below half");
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new kind is added without its text.
    return {};
}

} // namespace

HealthControl::HealthControl(MapWindow &window) : QObject(&window), m_window(window)
{
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        QAction *watch = menu->addAction(tr("Watch site health"));
        watch->setObjectName(QStringLiteral("actionWatchHealth"));
        watch->setCheckable(true);
        // Read each time the provider runs, so the tick follows changes made elsewhere, such as
        // through learnFromRecording.
        watch->setChecked(isOn());
        connect(watch, &QAction::triggered, this, [this](bool on) { setOn(on); });
        QAction *alerts = menu->addAction(tr("Site health…"));
        alerts->setObjectName(QStringLiteral("actionSiteHealth"));
        connect(alerts, &QAction::triggered, this, &HealthControl::showAlerts);
        if (!m_window.showsRun()) {
            QAction *reference = menu->addAction(tr("Reference tags…"));
            reference->setObjectName(QStringLiteral("actionReferenceTags"));
            connect(reference, &QAction::triggered, this, &HealthControl::editReferenceTags);
        }
    });
    // Reaches only a watch that exists at that moment; one created later fetches the current
    // snapshot itself in setOn.
    connect(&window, &MapWindow::layoutSnapshotChanged, this, [this](const LayoutSnapshot &layout) {
        if (m_watch)
            m_watch->setLayout(layout);
    });
    connect(&window.session(), &RunSession::runStarted, this, [this] { clearOutlines(); });
    // A replay moved to another moment judges afresh from there; the list follows once the
    // watch has started afresh.
    connect(
        &window.session(), &RunSession::runRewound, this,
        [this] {
            // The queued connection delays this until control is back in the event loop. Watching
            // may have been turned off by then, and both calls cope with that.
            clearOutlines();
            fillAlerts();
        },
        Qt::QueuedConnection);
}

// Defined here because the header only forward-declares HealthWatch, and unique_ptr needs the
// complete type to delete it.
HealthControl::~HealthControl() = default;

void HealthControl::setOn(bool on)
{
    // Asking for the state already held changes nothing, so a repeated "on" keeps the current
    // watch and what it has learnt.
    if (on == isOn())
        return;
    if (!on) {
        // Watching stops with this run: what it learnt is kept now.
        m_watch.reset();
        // Must follow the reset: fillAlerts looks at m_watch to decide between the alert list and
        // the "not watched" note.
        clearOutlines();
        fillAlerts();
        emit watchChanged();
        return;
    }
    m_watch = std::make_unique<HealthWatch>(m_window.session());
    // setReplay may have been called while watching was off, so the remembered flag is applied to
    // each new watch. With m_replay true, both the live clock and baseline keeping are set to
    // false.
    m_watch->setLiveClock(!m_replay);
    m_watch->setKeepsBaseline(!m_replay);
    m_watch->setLayout(m_window.layoutSnapshot());
    connect(m_watch.get(), &HealthWatch::notice, this, &HealthControl::tell);
    // These connections end when the watch is destroyed, so turning watching off needs no
    // disconnect.
    connect(&m_watch->health(), &SiteHealth::alertRaised, this, &HealthControl::changed);
    connect(&m_watch->health(), &SiteHealth::alertEnded, this, &HealthControl::changed);
    fillAlerts();
    emit watchChanged();
}

void HealthControl::setReplay(bool replay)
{
    m_replay = replay;
    if (m_watch) {
        m_watch->setLiveClock(!replay);
        m_watch->setKeepsBaseline(!replay);
    }
}

bool HealthControl::learnFromRecording(const QString &path, QString *error)
{
    // Guarantees that m_watch exists for the next line. Watching stays on even if learning then
    // fails.
    setOn(true);
    return m_watch->learnFromRecording(path, error);
}

// Serves both raised and ended alerts. The outline is worked out from the alerts still open on the
// slot, so ending one of two leaves it visible.
void HealthControl::changed(const HealthAlert &alert)
{
    updateOutline(alert.slot);
    fillAlerts();
}

void HealthControl::updateOutline(int slot)
{
    const QList<HealthAlert> open = m_watch ? m_watch->health().openAlertsOf(slot) : QList<HealthAlert>();
    // Looking up a new slot inserts a null pointer, and the reference lets the frame created below
    // be stored straight into the hash.
    QPointer<QFrame> &outline = m_outlines[slot];
    const QRect area = m_window.deviceArea(slot);
    if (open.isEmpty() || !m_window.showsRun() || area.isEmpty()) {
        if (outline)
            outline->hide();
        return;
    }
    if (!outline) {
        outline = new QFrame(m_window.mapCanvas());
        outline->setObjectName(QStringLiteral("healthOutline%1").arg(slot));
        // Lets mouse clicks pass through to the panel that the frame covers.
        outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The first entry alone sets the colour, so the order in which openAlertsOf lists alerts
    // matters here.
    const bool critical = open.first().severity == AlertSeverity::Critical;
    outline->setStyleSheet(QStringLiteral("QFrame { border: %1px solid %2; background: transparent; }")
                               .arg(kOutlineWidth)
                               .arg(critical ? QStringLiteral("#d01010") : QStringLiteral("#f08000")));
    QStringList lines;
    for (const HealthAlert &a : open)
        lines << QStringLiteral("%1: %2").arg(kindText(a.kind), a.figures());
    outline->setToolTip(lines.join(u'\n'));
    // Adds the border on both sides: a 100 by 40 panel gets a 106 by 46 frame, which the offset of
    // -3, -3 below centres on it.
    outline->resize(area.size() + QSize(2 * kOutlineWidth, 2 * kOutlineWidth));
    m_window.placeOnMap(outline, area.topLeft(), QPoint(-kOutlineWidth, -kOutlineWidth));
    outline->show();
    outline->raise();
}

// Hides the frames but keeps them in the hash, so updateOutline can reuse them for the next alert.
void HealthControl::clearOutlines()
{
    for (const QPointer<QFrame> &outline : std::as_const(m_outlines))
        if (outline)
            outline->hide();
}

void HealthControl::showAlerts()
{
    // Closing the window deletes it and the QPointer turns null, so the next call builds a new
    // one; while it is open, it is reused.
    if (!m_alertsWindow) {
        auto *dialog = new QDialog(&m_window);
        dialog->setObjectName(QStringLiteral("siteHealthWindow"));
        dialog->setWindowTitle(tr("Site health"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(dialog);
        m_alertsNote = new QLabel(dialog);
        m_alertsNote->setWordWrap(true);
        layout->addWidget(m_alertsNote);
        m_alertList = new QTreeWidget(dialog);
        m_alertList->setObjectName(QStringLiteral("alertList"));
        m_alertList->setRootIsDecorated(false);
        m_alertList->setHeaderLabels({tr("Reader"), tr("Alert"), tr("Severity"), tr("Since"), tr("Ended"), tr("Figures")});
        layout->addWidget(m_alertList);
        dialog->resize(820, 320);
        m_alertsWindow = dialog;
    }
    fillAlerts();
    m_alertsWindow->show();
    m_alertsWindow->raise();
}

void HealthControl::fillAlerts()
{
    // The list exists only while its window does, so callers need not check. The note label is
    // created along with it and is covered by the same test.
    if (!m_alertList)
        return;
    m_alertList->clear();
    if (!m_watch) {
        m_alertsNote->setText(tr("Site health is not watched. Choose \"Watch site health\" on the map menu; it "
                                 "applies from the next Start."));
        return;
    }
    const SiteHealth &health = m_watch->health();
    // Milliseconds to hours: 5400000 becomes 1.5.
    const double learntHours = double(health.baseline().learntMs) / 3600000.0;
    const double needHours = double(health.settings().learnMs) / 3600000.0;
    QString note = health.learning()
                       ? tr("Learning what is normal: %1 of %2 hours so far. Until then only lost links and silent "
                            "readers are raised.")
                             .arg(learntHours, 0, 'f', 1)
                             .arg(needHours, 0, 'f', 0)
                       : tr("Normal learnt over %1 hours of runs.").arg(learntHours, 0, 'f', 1);
    if (!m_watch->baselinePath().isEmpty())
        note += u' ' + tr("Baseline: %1").arg(m_watch->baselinePath());
    m_alertsNote->setText(note);
    const auto &alerts = health.alerts();
    // Walks backwards, so the last alert in the container is the top row.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        auto *item = new QTreeWidgetItem(m_alertList);
        item->setText(0, QStringLiteral("%1 %2").arg(it->slot).arg(it->reader));
        item->setText(1, kindText(it->kind));
        item->setText(2, it->severity == AlertSeverity::Critical ? tr("critical") : tr("warning"));
        item->setText(3, timeText(it->startMs));
        item->setText(4, it->isOpen() ? tr("open") : timeText(it->endMs));
        item->setText(5, it->figures());
    }
    // Leaves out column 5, the figures, because a tree view's last column stretches to fill the
    // remaining width by default.
    for (int c = 0; c < 5; ++c)
        m_alertList->resizeColumnToContents(c);
}

void HealthControl::editReferenceTags()
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    QStringList tags;
    // With no layout file, or one that fails to load, the editor starts empty.
    if (!layout.file.isEmpty()) {
        IniDocument document(layout.codePage);
        if (document.load(layout.file))
            tags = readReferenceTags(document);
    }
    // Not modal: the window goes on while the list is edited; OK writes it.
    auto *dialog = new QDialog(&m_window);
    dialog->setObjectName(QStringLiteral("referenceTagsDialog"));
    dialog->setWindowTitle(tr("Reference tags"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *box = new QVBoxLayout(dialog);
    auto *label = new QLabel(tr("Tags fixed in place near the readers, one per line (at most %1). A reader that hears "
                                "one of them 6 units weaker than it normally does for 15 minutes raises an alert.")
                                 .arg(kMaxReferenceTags),
                             dialog);
    label->setWordWrap(true);
    box->addWidget(label);
    auto *edit = new QPlainTextEdit(tags.join(u'\n'), dialog);
    edit->setObjectName(QStringLiteral("referenceTagsEdit"));
    box->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("referenceTagsButtons"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    box->addWidget(buttons);
    connect(dialog, &QDialog::accepted, this, [this, edit] {
        QStringList chosen;
        for (const QString &line : edit->toPlainText().split(u'\n')) {
            const QString tag = line.trimmed();
            // Blank lines and exact repeats are dropped and the typed order is kept: "A1", " A1 ",
            // "", "B2" gives A1 and B2.
            if (!tag.isEmpty() && !chosen.contains(tag))
                chosen << tag;
        }
        // Checked after duplicates are removed, so repeated lines do not count towards the limit.
        if (chosen.size() > kMaxReferenceTags) {
            tell(tr("At most %1 reference tags; the first %1 are kept.").arg(kMaxReferenceTags));
            chosen = chosen.mid(0, kMaxReferenceTags);
        }
        QString error;
        if (!m_window.editLayoutFile([&chosen](IniDocument &document) { writeReferenceTags(document, chosen); },
                                     &error)) {
            tell(tr("The reference tags were not written: %1").arg(error));
            return;
        }
        if (m_watch)
            m_watch->setLayout(m_window.layoutSnapshot());
    });
    dialog->show();
    edit->setFocus();
}

void HealthControl::tell(const QString &line)
{
    // Keeps one message at a time: a newer line replaces the one still showing.
    if (m_message)
        m_message->close();
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Site health"), line, QMessageBox::Ok, &m_window);
    box->setObjectName(QStringLiteral("healthMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The box appears without taking keyboard focus from the window in use.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
    m_message = box;
}

} // namespace korvi
