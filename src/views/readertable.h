#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace korvi {

class RunTrace;

// One row per device of the run: slot, name, model, link, link state, reports, reports per
// second, and per tag the last value, its age, the minimum, median and maximum. Value cells carry
// their band colours. The rows are the run's devices; after Stop they keep the run's figures
// until the next Start.
class ReaderTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Slot,
        Name,
        Model,
        Link,
        LinkState,
        Reports,
        ReportsPerSecond,
        Tag1Last,
        Tag1Age,
        Tag1Min,
        Tag1Median,
        Tag1Max,
        Tag2Last,
        Tag2Age,
        Tag2Min,
        Tag2Median,
        Tag2Max,
        ColumnCount
    };
    // Role that sorts: numbers as numbers, empty cells first.
    static constexpr int SortRole = Qt::UserRole;

    // `nowTick` gives the run clock's current millisecond count.
    ReaderTableModel(const RunTrace &trace, std::function<quint32()> nowTick, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Brings the rows up to date with the run (the window does this once a second).
    void refresh();

private:
    QVariant value(int row, int column) const; // the sort value; invalid for an empty cell
    QString text(int row, int column) const;
    std::optional<int> bandValue(int row, int column) const; // value whose band colours the cell
    quint32 now() const;

    const RunTrace &m_trace;
    std::function<quint32()> m_nowTick;
    std::vector<int> m_slots; // slot of each row
    quint64 m_shownRevision = ~quint64(0);
};

// The reader table window: a sortable view of the model, live during a run, with its rows
// copied as tab-separated text (Ctrl+C or "Copy rows") for a spreadsheet.
class ReaderTableWindow : public QWidget
{
    Q_OBJECT
public:
    ReaderTableWindow(const RunTrace &trace, std::function<quint32()> nowTick, QWidget *parent = nullptr);

    ReaderTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // The selected rows (all rows when none is selected) in the order shown, with a header line:
    // tab-separated columns, one line per row.
    QString rowsAsText() const;
    void copyRows();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    ReaderTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_view;
    QLabel *m_status;
    QPushButton *m_copy;
    const RunTrace &m_trace;
    QTimer m_timer;
};

} // namespace korvi
