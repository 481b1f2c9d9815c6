#include "survey/surveyfile.h"

#include "layout/atomicfile.h"
#include "record/csv.h"
#include "record/recordformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvi {

namespace {

// One write() may take only part of the bytes, so this goes on from where the last one stopped
// until nothing is left. On false, errno holds the reason, which append() turns into its message.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // A signal came before a byte was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so one is put in; otherwise the message would name some
            // earlier error.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool parseInt(QByteArrayView text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// The columns of a file whose first record is `header`; nothing for another header.
std::optional<SurveyColumns> columnsOf(const CsvRecord &header)
{
    // The names are compared after splitting, as one joined text: each name and their order must
    // match exactly, and a header with one more column is another's file.
    const QString text = header.fields.join(QLatin1Char(','));
    if (text == QLatin1String(kSurveyHeader))
        return SurveyColumns::All;
    if (text == QLatin1String(kPointsOnlySurveyHeader))
        return SurveyColumns::PointsOnly;
    return std::nullopt;
}

// The columns of the file `reader` is at the start of, having read its header; nothing for an
// empty file (`empty` set) or another header.
std::optional<SurveyColumns> readHeader(CsvReader &reader, bool *empty)
{
    *empty = !reader.next();
    return *empty ? std::nullopt : columnsOf(reader.record());
}

// These counts must match the names in the two headers, because parseRow() indexes the fields by
// them.
int fieldCount(SurveyColumns columns)
{
    return columns == SurveyColumns::All ? 14 : 8;
}

QString notASurveyFile()
{
    return QCoreApplication::translate("korvi::SurveyFile", "not a survey file: the first line is not \"%1\"").arg(kSurveyHeader);
}

// A decimal for the file: at most `decimals` places, no trailing zeros, '.' as the point.
QByteArray decimal(double value, int decimals)
{
    // With two decimals 12.5 becomes "12.50" and then "12.5", 3 becomes "3.00" and then "3", and
    // -0.001 goes from "-0.00" through "-0" to "0".
    QByteArray text = QByteArray::number(value, 'f', decimals);
    // Only zeros behind a point may go: with no decimals asked for, "100" would otherwise shrink
    // to "1".
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

bool parseDecimal(QByteArrayView text, double min, double max, double *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v >= min && v <= max))
        return false;
    *out = v;
    return true;
}

// One row of a survey file: a reading of one point, its reader's name as the file's UTF-8.
struct SurveyRow
{
    int number = 0;
    int route = 0;
    QPoint pos;
    qint64 wallMs = 0;
    SurveyReading reading; // without its reader's name
    QByteArrayView reader;
};

// The rows of one point share its time: the last text read and its value, so that a point of
// a hundred readers is parsed once.
struct TimeCache
{
    QByteArray text;
    std::optional<qint64> value;

    std::optional<qint64> parse(QByteArrayView field)
    {
        if (field != QByteArrayView(text)) {
            text = field.toByteArray();
            value = parseIsoTime(csvFieldText(field));
        }
        return value;
    }
};

// Reads the record `rec` is at (after the header) into `row`; returns what is wrong with it, or
// nothing.
QString parseRow(const CsvReader &rec, SurveyColumns columns, TimeCache &times, SurveyRow *row)
{
    if (!rec.complete())
        return QCoreApplication::translate("korvi::SurveyFile", "line %1: cut short (the last write did not finish)").arg(rec.line());
    const int fields = fieldCount(columns);
    if (rec.size() != fields)
        return QCoreApplication::translate("korvi::SurveyFile", "line %1: %2 fields instead of %3").arg(rec.line()).arg(rec.size()).arg(fields);
    SurveyReading &r = row->reading;
    const std::optional<qint64> time = times.parse(rec.field(3));
    const bool heard = !rec.field(6).isEmpty();
    if (!parseInt(rec.field(0), 1, 1000000, &row->number) ||
        !parseInt(rec.field(1), -100000, 100000, &row->pos.rx()) ||
        !parseInt(rec.field(2), -100000, 100000, &row->pos.ry()) || !time ||
        !parseInt(rec.field(4), 1, 100, &r.slot) || (heard && !parseInt(rec.field(6), 0, 255, &r.value)) ||
        !parseInt(rec.field(7), 0, 1000000, &r.reports))
        return QCoreApplication::translate("korvi::SurveyFile", "line %1: not a valid row").arg(rec.line());
    if (columns == SurveyColumns::All) {
        // The statistics: all three or none (a person may have cleared them in a spreadsheet;
        // the newest value then stands for them). x_m and y_m follow from x and y.
        const bool statistics = !rec.field(8).isEmpty() || !rec.field(9).isEmpty() || !rec.field(10).isEmpty();
        if (statistics && (!heard || !parseDecimal(rec.field(8), 0, 255, &r.mean) ||
                           !parseInt(rec.field(9), 0, 255, &r.lowest) ||
                           !parseInt(rec.field(10), 0, 255, &r.highest) || r.lowest > r.highest))
            return QCoreApplication::translate("korvi::SurveyFile", "line %1: not a valid row").arg(rec.line());
        if (!rec.field(11).isEmpty() && !parseInt(rec.field(11), 0, 1000000, &row->route))
            return QCoreApplication::translate("korvi::SurveyFile", "line %1: not a valid row").arg(rec.line());
    }
    if (!heard) {
        r.value = -1;
        r.reports = 0;
    }
    row->reader = rec.field(5);
    row->wallMs = *time;
    return {};
}

// Whether the file's name `utf8` is `name`: by the bytes first, which is every matching row of a
// file the tool wrote, else by the text (a name written in another normal form never matches
// either way).
bool sameName(QByteArrayView utf8, const QByteArray &nameUtf8, const QString &name)
{
    return utf8 == QByteArrayView(nameUtf8) || csvFieldText(utf8) == name;
}

bool isEmptyLine(const CsvReader &rec)
{
    return rec.size() == 1 && rec.field(0).isEmpty();
}

QString cannotWrite(const QString &path, int error)
{
    return QCoreApplication::translate("korvi::SurveyFile", "cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

// With number 1, "flat.ini" gives "flat.survey.csv", and with 3 it gives "flat.survey-3.csv". Any
// other ending stays in the name: "flat.txt" gives "flat.txt.survey.csv".
QString surveyFilePath(const QString &layoutPath, int number)
{
    const QFileInfo info(layoutPath);
    QString base = info.fileName();
    if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        base.chop(4);
    const QString suffix =
        number <= 1 ? QStringLiteral(".survey.csv") : QStringLiteral(".survey-%1.csv").arg(number);
    return info.dir().filePath(base + suffix);
}

// What a point's rows share is built once, as `head` before the slot and `tail` after the
// statistics. A point without readings yields no rows and so leaves no trace in the file.
QByteArray surveyRows(const SurveyPoint &point, double pixelsPerMetre, SurveyColumns columns)
{
    QByteArray rows;
    const QByteArray head = QByteArray::number(point.number) + ',' + QByteArray::number(point.pos.x()) + ',' +
                            QByteArray::number(point.pos.y()) + ',' + isoLocalTime(point.wallMs).toUtf8() +
                            ',';
    QByteArray tail = ',' + QByteArray::number(point.route) + ',';
    // At 100 pixels per metre, a sample of route 2 at 150,80 gets the tail ",2,1.5,0.8". Without a
    // scale the single comma stands between two empty fields, so the row still has fourteen.
    if (pixelsPerMetre > 0)
        tail += decimal(point.pos.x() / pixelsPerMetre, 2) + ',' + decimal(point.pos.y() / pixelsPerMetre, 2);
    else
        tail += ',';
    for (const SurveyReading &r : point.readings) {
        rows += head + QByteArray::number(r.slot) + ',';
        // A reader's name is free text, so it is not joined in bare like the numbers.
        appendCsvField(rows, r.reader);
        rows += ',' + (r.heard() ? QByteArray::number(r.value) : QByteArray()) + ',' +
                QByteArray::number(r.heard() ? r.reports : 0);
        if (columns == SurveyColumns::All) {
            rows += ',';
            // A reading from a file of eight columns has a value but no statistics; the two commas
            // keep its three fields in place, empty.
            if (r.hasStatistics())
                rows += decimal(r.mean, 2) + ',' + QByteArray::number(r.lowest) + ',' +
                        QByteArray::number(r.highest);
            else
                rows += ",,";
            rows += tail;
        }
        rows += '\n';
    }
    return rows;
}

QByteArray surveyFileBytes(const QList<SurveyPoint> &points, double pixelsPerMetre)
{
    QByteArray bytes = QByteArray(kSurveyHeader) + '\n';
    // Relies on the default columns being All, which is what the header above names.
    for (const SurveyPoint &p : points)
        bytes += surveyRows(p, pixelsPerMetre);
    return bytes;
}

bool SurveyFileWriter::append(const SurveyPoint &point, QString *error)
{
    return append(QList<SurveyPoint>{point}, error);
}

bool SurveyFileWriter::append(const QList<SurveyPoint> &points, QString *error)
{
    const QByteArray path = QFile::encodeName(m_path);
    // Read and write: the header and the last byte are looked at before the rows go in.
    const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = cannotWrite(m_path, errno);
        return false;
    }
    QByteArray bytes;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        *error = cannotWrite(m_path, errno);
        ::close(fd);
        return false;
    }
    const bool isNew = st.st_size == 0;
    SurveyColumns columns = SurveyColumns::All;
    if (isNew) {
        bytes = QByteArray(kSurveyHeader) + '\n';
    } else {
        // The file's own columns: a file of the first version gets its eight, never a second
        // header. A header of neither kind is another's file.
        char first[512];
        const ssize_t n = ::pread(fd, first, sizeof first, 0);
        const QByteArray start(first, n > 0 ? n : 0);
        const qsizetype end = start.indexOf('\n');
        const QList<CsvRecord> header = splitCsvFile(start.left(end < 0 ? 0 : end + 1));
        const std::optional<SurveyColumns> found = header.isEmpty() ? std::nullopt : columnsOf(header[0]);
        if (!found) {
            ::close(fd);
            *error = QCoreApplication::translate("korvi::SurveyFile", "%1 is %2; nothing was written to it").arg(m_path, notASurveyFile());
            return false;
        }
        columns = *found;
        // A last line cut short (a power cut during a write) must not swallow this point's first row.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes = "\n";
    }
    for (const SurveyPoint &point : points)
        bytes += surveyRows(point, m_pixelsPerMetre, columns);
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) {
        const int savedErrno = errno;
        // A full disk may have taken part of the rows: cut back to the whole lines that were there.
        if (::ftruncate(fd, st.st_size) == 0)
            ::fsync(fd);
        ::close(fd);
        *error = cannotWrite(m_path, savedErrno);
        return false;
    }
    ::close(fd);
    if (isNew) {
        // The file's name must reach the disk too, or a crash could lose the whole file.
        const QByteArray dir = QFile::encodeName(QFileInfo(m_path).absolutePath());
        const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

bool SurveyFileWriter::removePoint(const SurveyPoint &point, QString *error)
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("korvi::SurveyFile", "cannot read %1: %2").arg(m_path, file.errorString());
        return false;
    }
    // Read record by record: the usual undo cuts the file's end off and needs no copy of it.
    const qint64 size = file.size();
    CsvReader rec(&file);
    bool empty = false;
    const std::optional<SurveyColumns> columns = readHeader(rec, &empty);
    if (!columns) {
        *error = QCoreApplication::translate("korvi::SurveyFile", "%1 is %2").arg(m_path, notASurveyFile());
        return false;
    }
    // The rows a load takes for this point: its number at its position, the first row of each
    // of its readers.
    struct Range
    {
        qsizetype from, to;
    };
    QList<Range> rows;
    QSet<int> taken;
    TimeCache times;
    while (rec.next()) {
        SurveyRow row;
        if (!parseRow(rec, *columns, times, &row).isEmpty() || row.number != point.number ||
            row.pos != point.pos)
            continue;
        const SurveyReading *reading = point.readingOf(row.reading.slot);
        if (!reading || !sameName(row.reader, reading->reader.toUtf8(), reading->reader) ||
            taken.contains(row.reading.slot))
            continue;
        taken.insert(row.reading.slot);
        rows.append({qsizetype(rec.begin()), qsizetype(rec.end())});
    }
    if (!rec.error().isEmpty()) {
        *error = QCoreApplication::translate("korvi::SurveyFile", "cannot read %1: %2").arg(m_path, rec.error());
        return false;
    }
    file.close();
    if (rows.isEmpty())
        return true;

    bool atTheEnd = rows.last().to == size;
    for (qsizetype k = 1; k < rows.size() && atTheEnd; ++k)
        atTheEnd = rows[k].from == rows[k - 1].to;
    if (atTheEnd) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
        struct stat st
        {
        };
        const bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size == size &&
                        ::ftruncate(fd, rows.first().from) == 0 && ::fsync(fd) == 0;
        const int savedErrno = errno;
        if (fd >= 0)
            ::close(fd);
        if (ok)
            return true;
        *error =
            fd >= 0 && st.st_size != size
                ? QCoreApplication::translate("korvi::SurveyFile", "%1 changed while the point was taken out; nothing was removed").arg(m_path)
                : cannotWrite(m_path, savedErrno);
        return false;
    }
    // Rows elsewhere: the file without them replaces it, as long as it is still the file read.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("korvi::SurveyFile", "cannot read %1: %2").arg(m_path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() != size) {
        *error = QCoreApplication::translate("korvi::SurveyFile", "%1 changed while the point was taken out; nothing was removed").arg(m_path);
        return false;
    }
    QByteArray kept;
    kept.reserve(bytes.size());
    qsizetype at = 0;
    for (const Range &r : rows) {
        kept += bytes.mid(at, r.from - at);
        at = r.to;
    }
    kept += bytes.mid(at);
    return writeFileAtomically(m_path, kept, error);
}

namespace {

// Reads a survey file record by record: only the points of the layout's readers are kept, one
// reading of a few numbers each, its reader's name shared with the layout's.
SurveyLoad parseSurvey(CsvReader &rec, const QList<SurveyReader> &readers)
{
    SurveyLoad result;
    result.found = true;
    bool empty = false;
    const std::optional<SurveyColumns> columns = readHeader(rec, &empty);
    if (empty)
        return result; // an empty file: made, but its first write failed
    if (!columns) {
        result.error = notASurveyFile();
        result.failure = SurveyLoadFailure::NotASurveyFile;
        return result;
    }
    result.columns = *columns;

    struct Name
    {
        QString text;
        QByteArray utf8;
    };
    QMap<int, Name> names; // by slot
    for (const SurveyReader &r : readers)
        names.insert(r.slot, {r.name, r.name.toUtf8()});

    QMap<int, SurveyPoint> points;
    // Rows of readers the layout does not have, counted per reader so the message stays short.
    QMap<QPair<int, QString>, int> unmatched;
    QSet<int> pointsWithRows;
    TimeCache times;
    while (rec.next()) {
        if (isEmptyLine(rec))
            continue;
        SurveyRow row;
        const QString problem = parseRow(rec, *columns, times, &row);
        // New points are numbered after the rows left out too, so that no row joins a new point.
        const auto leftOut = [&] {
            int number = 0;
            if (rec.size() > 0 && parseInt(rec.field(0), 1, 1000000, &number))
                result.lastLeftOutNumber = std::max(result.lastLeftOutNumber, number);
        };
        if (!problem.isEmpty()) {
            result.damaged.append(problem);
            leftOut();
            continue;
        }
        SurveyReading &r = row.reading;
        pointsWithRows.insert(row.number);
        const auto name = names.constFind(r.slot);
        if (name == names.constEnd() || !sameName(row.reader, name->utf8, name->text)) {
            ++unmatched[qMakePair(r.slot, csvFieldText(row.reader))];
            leftOut();
            continue;
        }
        auto it = points.find(row.number);
        if (it == points.end()) {
            SurveyPoint p;
            p.number = row.number;
            p.route = row.route;
            p.pos = row.pos;
            p.wallMs = row.wallMs;
            it = points.insert(row.number, p);
        } else if (it->pos != row.pos || it->route != row.route) {
            result.damaged.append(
                QCoreApplication::translate("korvi::SurveyFile", "line %1: point %2 stands elsewhere or on another route in an earlier row")
                    .arg(rec.line())
                    .arg(row.number));
            leftOut();
            continue;
        } else if (it->readingOf(r.slot)) {
            result.damaged.append(QCoreApplication::translate("korvi::SurveyFile", "line %1: point %2 has reader %3 twice")
                                      .arg(rec.line())
                                      .arg(row.number)
                                      .arg(r.slot));
            leftOut();
            continue;
        }
        r.reader = name->text; // shared with the layout's, not a copy per row
        it->readings.append(r);
    }
    for (auto it = unmatched.constBegin(); it != unmatched.constEnd(); ++it) {
        const auto name = names.constFind(it.key().first);
        const QString why = name == names.constEnd()
                                ? QCoreApplication::translate("korvi::SurveyFile", "slot %1 is empty in the layout").arg(it.key().first)
                                : QCoreApplication::translate("korvi::SurveyFile", "slot %1 holds \"%2\" now").arg(it.key().first).arg(name->text);
        result.skipped.append(
            QCoreApplication::translate("korvi::SurveyFile", "%1 row(s) of reader \"%2\": %3").arg(it.value()).arg(it.key().second, why));
    }
    const int lost = int(pointsWithRows.size()) - int(points.size());
    if (lost > 0)
        result.skipped.append(QCoreApplication::translate("korvi::SurveyFile", "%1 point(s) with no reader of the layout left out").arg(lost));
    for (SurveyPoint &p : points) {
        std::sort(p.readings.begin(), p.readings.end(),
                  [](const SurveyReading &a, const SurveyReading &b) { return a.slot < b.slot; });
        p.readings.squeeze();
    }
    result.points.reserve(points.size());
    for (auto it = points.begin(); it != points.end(); it = points.erase(it))
        result.points.append(std::move(*it));
    return result;
}

} // namespace

SurveyLoad parseSurveyFile(const QByteArray &bytes, const QList<SurveyReader> &readers)
{
    CsvReader reader(bytes);
    return parseSurvey(reader, readers);
}

SurveyLoad loadSurveyFile(const QString &path, const QList<SurveyReader> &readers)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        SurveyLoad result;
        result.found = true;
        result.error = QCoreApplication::translate("korvi::SurveyFile", "cannot read %1: %2").arg(path, file.errorString());
        result.failure = SurveyLoadFailure::Unreadable;
        return result;
    }
    CsvReader reader(&file);
    SurveyLoad result = parseSurvey(reader, readers);
    if (!reader.error().isEmpty()) {
        result.error = QCoreApplication::translate("korvi::SurveyFile", "cannot read %1: %2").arg(path, reader.error());
        result.failure = SurveyLoadFailure::Unreadable;
    }
    return result;
}

} // namespace korvi

namespace korvi {

SurveyFileChoice chooseSurveyFile(const QString &layoutPath, const QList<SurveyReader> &readers)
{
    SurveyFileChoice choice;
    // A bound, so a folder full of foreign files cannot keep the search going.
    constexpr int kNames = 100;
    for (int n = 1; n <= kNames; ++n) {
        choice.path = surveyFilePath(layoutPath, n);
        choice.load = loadSurveyFile(choice.path, readers);
        if (choice.load.error.isEmpty())
            return choice;
        choice.refused.append(
            QCoreApplication::translate("korvi::SurveyFile", "%1: %2").arg(QFileInfo(choice.path).fileName(), choice.load.error));
    }
    choice.path.clear();
    return choice;
}

// The lock is named after the first file name even when the survey goes on in a numbered one, so
// two windows on one layout meet at the same lock.
SurveyLock::SurveyLock(const QString &layoutPath)
    : m_lock(std::make_unique<QLockFile>(surveyFilePath(layoutPath) + QStringLiteral(".lock")))
{
    // A survey lasts hours: the lock is never stale by its age, only when its holder is gone.
    m_lock->setStaleLockTime(0);
}

// Defined here because the header only declares QLockFile, and unique_ptr needs the whole type to
// delete it. Destroying the QLockFile also gives up a lock still held.
SurveyLock::~SurveyLock() = default;

QString SurveyLock::path() const
{
    return m_lock->fileName();
}

SurveyLock::Result SurveyLock::take(QString *holder)
{
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return Result::Taken;
    if (m_lock->error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    qint64 pid = 0;
    QString host, app;
    if (m_lock->getLockInfo(&pid, &host, &app))
        *holder = QCoreApplication::translate("korvi::SurveyFile", "%1, process %2 on %3").arg(app).arg(pid).arg(host);
    else
        *holder = QFileInfo(m_lock->fileName()).fileName();
    return Result::HeldElsewhere;
}

void SurveyLock::release()
{
    m_lock->unlock();
}

} // namespace korvi
