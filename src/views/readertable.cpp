/*
 * Shows the figures of a run as a sortable table and copies its rows as text. The model keeps just
 * the list of slots and reads the figures from the RunSummary whenever a cell is asked for; the
 * RunTrace adds the state of the boxes and a revision that tells whether anything changed. In the
 * model, value() is the base: text(), bandValue() and the sort role all derive from it. The window
 * puts a sorting proxy between model and view, so its row numbers are not the model's. A timer
 * drives refresh() once a second, only while the window is shown.
 */
#include "views/readertable.h"

#include "app/colours.h"
#include "core/clock.h"
#include "monitor/colourscale.h"
#include "record/recordformat.h"
#include "session/runsummary.h"
#include "session/runtrace.h"
#include "views/statustip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace korvi {

namespace {

constexpr int kRefreshMs = 1000;
// tagColumn() divides by this, so it has to match the run of Tag1 and Tag2 entries in the Column
// enum, and their order has to match the cases in value() and the titles in headerData().
constexpr int kTagColumns = 5; // last, age, minimum, median, maximum

// Box 1 or 2 and the figure (0 = last ... 4 = maximum) of a tag column; box 0 for other columns.
std::pair<int, int> tagColumn(int column)
{
    // Tag2Median is column 15 and Tag1Last is 7, so i is 8: box 1 + 8 / 5 = 2 and figure 8 % 5 =
    // 3, the median.
    if (column >= ReaderTableModel::Tag1Last && column < ReaderTableModel::ColumnCount) {
        const int i = column - ReaderTableModel::Tag1Last;
        return {1 + i / kTagColumns, i % kTagColumns};
    }
    return {0, 0};
}

} // namespace

ReaderTableModel::ReaderTableModel(RunSummary &summary, const RunTrace &trace,
                                   std::function<quint32()> nowTick, QObject *parent)
    : QAbstractTableModel(parent), m_summary(summary), m_trace(trace), m_nowTick(std::move(nowTick))
{
    refresh();
}

int ReaderTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : int(m_slots.size());
}

int ReaderTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

quint32 ReaderTableModel::now() const
{
    // After Stop the ages stand still at the run's end.
    return m_summary.isRunning() ? m_nowTick() : m_summary.startTime().tick + m_summary.elapsedMs();
}

// The raw figure of a cell, before any formatting. `row` must lie within m_slots; data() checks
// that before it calls here. An invalid QVariant means an empty cell, which text(), bandValue()
// and the sort role each handle in their own way.
QVariant ReaderTableModel::value(int row, int column) const
{
    const DeviceFigures &f = m_summary.figures(m_slots[size_t(row)]);
    switch (column) {
    case Slot:
        return f.slot;
    case Name:
        return f.name;
    case Model:
        return modelName(f.deviceType);
    case Link:
        return linkWithDevice(f);
    case LinkState:
        return f.linkKnown ? QVariant(linkStateText(f)) : QVariant();
    case Reports:
        return f.reports;
    case ReportsPerSecond:
        // In the first second of a run the rate stays empty, as it would rest on too short a time.
        return m_summary.elapsedMs() >= 1000 ? QVariant(f.reportsPerSecond) : QVariant();
    default:
        break;
    }
    const auto [box, figure] = tagColumn(column);
    if (box == 0)
        return {};
    const TagFigures &tag = f.tags[size_t(box - 1)];
    // A negative last value means there is nothing to show for this tag, so all five of its cells
    // stay empty.
    if (tag.last < 0)
        return {};
    switch (figure) {
    case 0:
        return tag.last;
    case 1:
        // Worked out when the cell is read, not at the last refresh. The fraction is kept for
        // sorting: 2500 ms sorts as 2.5 though text() shows 2.
        return double(elapsedMs(now(), tag.lastTime.tick)) / 1000.0;
    case 2:
        return tag.min;
    case 3:
        return tag.median;
    default:
        return tag.max;
    }
}

QString ReaderTableModel::text(int row, int column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return QString();
    if (column == ReportsPerSecond)
        return QString::number(v.toDouble(), 'f', 1);
    // Figure 1 is the age. Columns without a tag give figure 0, so they cannot be taken for it.
    // The cast cuts the fraction off and does not round.
    if (tagColumn(column).second == 1)
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

std::optional<int> ReaderTableModel::bandValue(int row, int column) const
{
    const auto [box, figure] = tagColumn(column);
    // An age is in seconds, not a signal value, so it has no band.
    if (box == 0 || figure == 1)
        return std::nullopt;
    const QVariant v = value(row, column);
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

QVariant ReaderTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_slots.size()))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case SortRole: {
        const QVariant v = value(row, column);
        // A tag's last value is shown only from 0 up, so -1 puts its empty cells below the real
        // readings.
        return v.isValid() ? v : QVariant(-1);
    }
    case Qt::TextAlignmentRole:
        return column == Name || column == Link || column == LinkState || column == Model
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const std::optional<int> v = bandValue(row, column);
        if (!v)
            return {};
        // The last value of a box that went grey (stale) is shown on grey, as the map shows it.
        const auto [box, figure] = tagColumn(column);
        const RunTrace::Device *device = m_trace.device(m_slots[size_t(row)]);
        // Only the last value turns grey; minimum, median and maximum describe the whole run and
        // keep their band colours. If the trace does not know the device, the last value keeps its
        // band colour too.
        if (figure == 0 && device && device->boxes[size_t(box - 1)].state != BoxState::Band)
            return role == Qt::BackgroundRole ? QVariant(colourFromText(kGreyText))
                                              : QVariant(QColor(Qt::white));
        const SignalBand &band = kSignalBands[size_t(signalBandIndex(*v))];
        if (role == Qt::BackgroundRole)
            return colourFromText(band.colourText);
        return band.whiteCaption ? QColor(Qt::white) : QColor(Qt::black);
    }
    default:
        return {};
    }
}

QVariant ReaderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order follows the Column enum from Slot to ReportsPerSecond, as the section number is
    // the index.
    static const char *const fixed[] = {QT_TR_NOOP("Slot"),       QT_TR_NOOP("Name"),    QT_TR_NOOP("Model"),
                                        QT_TR_NOOP("Link"),       QT_TR_NOOP("Link state"), QT_TR_NOOP("Reports"),
                                        QT_TR_NOOP("Reports/s")};
    static const char *const figures[] = {QT_TR_NOOP("last"), QT_TR_NOOP("age (s)"), QT_TR_NOOP("min"),
                                          QT_TR_NOOP("median"), QT_TR_NOOP("max")};
    if (section < Tag1Last)
        return tr(fixed[section]);
    // Section 13 gives box 2 and figure 1, so the title reads "TAG 2 age (s)".
    const auto [box, figure] = tagColumn(section);
    return tr("TAG %1 %2").arg(box).arg(tr(figures[figure]));
}

void ReaderTableModel::refresh()
{
    // The summary is moved on to the present first, so that the elapsed time and the rates read
    // below belong to the same moment.
    if (m_summary.isRunning())
        m_summary.advanceTo(m_nowTick());
    const std::vector<int> present(m_summary.runSlots().begin(), m_summary.runSlots().end());
    // A changed set of devices needs a full reset, which also clears the view's selection. When
    // the devices are the same, dataChanged is enough and the selection stays.
    if (present != m_slots) {
        beginResetModel();
        m_slots = std::move(present);
        endResetModel();
        m_shownRevision = m_trace.revision();
        return;
    }
    // Ages and rates move on with the clock while the run lasts, so a live table is redrawn
    // every time; a stopped one only when something changed.
    if (m_slots.empty() || (!m_summary.isRunning() && m_trace.revision() == m_shownRevision))
        return;
    m_shownRevision = m_trace.revision();
    emit dataChanged(index(0, 0), index(int(m_slots.size()) - 1, ColumnCount - 1));
}

ReaderTableWindow::ReaderTableWindow(RunSummary &summary, const RunTrace &trace,
                                     std::function<quint32()> nowTick, QWidget *parent)
    : QWidget(parent, Qt::Window), m_summary(summary)
{
    setObjectName(QStringLiteral("readerTable"));
    setWindowTitle(tr("Reader table"));
    resize(1100, 480);

    m_model = new ReaderTableModel(summary, trace, std::move(nowTick), this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Sorting by the displayed text would put 10 before 9; this role hands the proxy the numbers
    // themselves.
    m_proxy->setSortRole(ReaderTableModel::SortRole);
    m_proxy->setDynamicSortFilter(true);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("readerTableView"));
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    // Turning sorting on sorts at once by whatever the header indicates, so the slot order is set
    // after it.
    m_view->sortByColumn(ReaderTableModel::Slot, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without a section sets every column, so the exception for the name has to follow
    // it. Both need the model set, as the header has no sections before that.
    m_view->horizontalHeader()->setSectionResizeMode(ReaderTableModel::Name, QHeaderView::Stretch);

    auto *copy = new QAction(tr("Copy rows"), m_view);
    copy->setShortcut(QKeySequence::Copy);
    // Keeps Ctrl+C to the table and its children. The shortcut works only because the action is
    // added to the view below.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &ReaderTableWindow::copyRows);
    m_view->addAction(copy);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("readerTableStatus"));
    m_copy = new QPushButton(tr("Copy rows"), this);
    m_copy->setObjectName(QStringLiteral("copyRows"));
    m_copy->setToolTip(tr("Copies the selected rows (all rows when none is selected) as "
                                      "tab-separated text for a spreadsheet"));
    connect(m_copy, &QPushButton::clicked, this, &ReaderTableWindow::copyRows);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_copy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ReaderTableWindow::refresh);
    // A new run shows at once and does not wait for the next timer tick.
    connect(&trace, &RunTrace::runReset, this, &ReaderTableWindow::refresh);
    refresh();
}

void ReaderTableWindow::refresh()
{
    // A hidden window does no work; showEvent() catches up when it appears.
    if (!isVisible())
        return;
    // Comes before the status line, which reads the row count and the elapsed time this call
    // brings up to date.
    m_model->refresh();
    const auto local = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
    };
    const qint64 start = m_summary.startTime().wallMs;
    if (!m_summary.hasRun())
        m_status->setText(tr("No run yet: the table fills once Start is pressed."));
    else if (m_summary.isRunning())
        m_status->setText(
            tr("Live · run started %1 · %2 devices").arg(local(start)).arg(m_model->rowCount()));
    else
        m_status->setText(tr("Run of %1 to %2 · %3 devices")
                              .arg(local(start), local(start + m_summary.elapsedMs()))
                              .arg(m_model->rowCount()));
}

QString ReaderTableWindow::rowsAsText() const
{
    QList<int> rows;
    // These are proxy rows, so they follow the order on screen. They arrive in the order of
    // selection, hence the sort below.
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty()) {
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    // Tabs and line breaks inside a cell would break the columns; a name never needs them.
    const auto cell = [](QString text) {
        return text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    };
    QStringList lines;
    QStringList header;
    for (int c = 0; c < ReaderTableModel::ColumnCount; ++c)
        header << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    lines << header.join(u'\t');
    for (const int r : rows) {
        QStringList fields;
        // Read through the proxy, so that row r here is the row the user sees. The proxy leaves
        // the columns as they are, which is why the header can come from the model.
        for (int c = 0; c < ReaderTableModel::ColumnCount; ++c)
            fields << cell(m_proxy->index(r, c).data(Qt::DisplayRole).toString());
        lines << fields.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

void ReaderTableWindow::copyRows()
{
    QApplication::clipboard()->setText(rowsAsText());
}

void ReaderTableWindow::showEvent(QShowEvent *event)
{
    // The widget counts as visible by now, so refresh() gets past its check, and the first figures
    // do not wait a second.
    QWidget::showEvent(event);
    refresh();
    m_timer.start();
}

void ReaderTableWindow::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace korvi
