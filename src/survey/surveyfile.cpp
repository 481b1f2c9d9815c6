#include "survey/surveyfile.h"

#include "layout/atomicfile.h"
#include "record/csv.h"
#include "record/recordformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvi {

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool parseInt(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

} // namespace

QString surveyFilePath(const QString &layoutPath)
{
    const QFileInfo info(layoutPath);
    QString base = info.fileName();
    if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        base.chop(4);
    return info.dir().filePath(base + QStringLiteral(".survey.csv"));
}

QByteArray surveyRows(const SurveyPoint &point)
{
    QByteArray rows;
    const QByteArray head = QByteArray::number(point.number) + ',' + QByteArray::number(point.pos.x()) + ',' +
                            QByteArray::number(point.pos.y()) + ',' + isoLocalTime(point.wallMs).toUtf8() +
                            ',';
    for (const SurveyReading &r : point.readings) {
        rows += head + QByteArray::number(r.slot) + ',';
        appendCsvField(rows, r.reader);
        rows += ',' + (r.heard() ? QByteArray::number(r.value) : QByteArray()) + ',' +
                QByteArray::number(r.heard() ? r.reports : 0) + '\n';
    }
    return rows;
}

QByteArray surveyFileBytes(const QList<SurveyPoint> &points)
{
    QByteArray bytes = QByteArray(kSurveyHeader) + '\n';
    for (const SurveyPoint &p : points)
        bytes += surveyRows(p);
    return bytes;
}

bool SurveyFileWriter::append(const SurveyPoint &point, QString *error)
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error =
            QStringLiteral("cannot write %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QByteArray bytes;
    struct stat st
    {
    };
    const bool isNew = ::fstat(fd, &st) == 0 && st.st_size == 0;
    if (isNew) {
        bytes = QByteArray(kSurveyHeader) + '\n';
    } else if (st.st_size > 0) {
        // A last line cut short (a power cut during a write) must not swallow this point's first row.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes = "\n";
    }
    bytes += surveyRows(point);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(savedErrno)));
        return false;
    }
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

bool SurveyFileWriter::rewrite(const QList<SurveyPoint> &points, QString *error)
{
    return writeFileAtomically(m_path, surveyFileBytes(points), error);
}

SurveyLoad parseSurveyFile(const QByteArray &bytes, const QList<SurveyReader> &readers)
{
    SurveyLoad result;
    result.found = true;
    const QList<CsvRecord> records = splitCsvFile(bytes);
    if (records.isEmpty() || records[0].fields.join(QLatin1Char(',')) != QLatin1String(kSurveyHeader)) {
        result.error = QStringLiteral("not a survey file: the first line is not \"%1\"").arg(kSurveyHeader);
        return result;
    }

    QMap<int, QString> names; // by slot
    for (const SurveyReader &r : readers)
        names.insert(r.slot, r.name);

    QMap<int, SurveyPoint> points;
    // Rows of readers the layout does not have, counted per reader so the message stays short.
    QMap<QPair<int, QString>, int> unmatched;
    int pointsWithRows = 0;
    QMap<int, bool> seenPoint;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvRecord &rec = records[i];
        if (rec.fields.size() == 1 && rec.fields[0].isEmpty())
            continue; // empty line
        if (!rec.complete) {
            result.skipped.append(
                QStringLiteral("line %1: cut short (the last write did not finish)").arg(rec.line));
            continue;
        }
        if (rec.fields.size() != 8) {
            result.skipped.append(
                QStringLiteral("line %1: %2 fields instead of 8").arg(rec.line).arg(rec.fields.size()));
            continue;
        }
        SurveyPoint p;
        SurveyReading r;
        const std::optional<qint64> time = parseIsoTime(rec.fields[3]);
        const bool heard = !rec.fields[6].isEmpty();
        if (!parseInt(rec.fields[0], 1, 1000000, &p.number) ||
            !parseInt(rec.fields[1], -100000, 100000, &p.pos.rx()) ||
            !parseInt(rec.fields[2], -100000, 100000, &p.pos.ry()) || !time ||
            !parseInt(rec.fields[4], 1, 100, &r.slot) ||
            (heard && !parseInt(rec.fields[6], 0, 255, &r.value)) ||
            !parseInt(rec.fields[7], 0, 1000000, &r.reports)) {
            result.skipped.append(QStringLiteral("line %1: not a valid row").arg(rec.line));
            continue;
        }
        if (!heard)
            r.reports = 0;
        r.reader = rec.fields[5];
        p.wallMs = *time;
        if (!seenPoint.contains(p.number)) {
            seenPoint.insert(p.number, true);
            ++pointsWithRows;
        }
        const auto name = names.constFind(r.slot);
        if (name == names.constEnd() || *name != r.reader) {
            ++unmatched[qMakePair(r.slot, r.reader)];
            continue;
        }
        auto it = points.find(p.number);
        if (it == points.end()) {
            it = points.insert(p.number, p);
        } else if (it->pos != p.pos) {
            result.skipped.append(QStringLiteral("line %1: point %2 stands elsewhere in an earlier row")
                                      .arg(rec.line)
                                      .arg(p.number));
            continue;
        } else if (it->readingOf(r.slot)) {
            result.skipped.append(QStringLiteral("line %1: point %2 has reader %3 twice")
                                      .arg(rec.line)
                                      .arg(p.number)
                                      .arg(r.slot));
            continue;
        }
        it->readings.append(r);
    }
    for (auto it = unmatched.constBegin(); it != unmatched.constEnd(); ++it) {
        const auto name = names.constFind(it.key().first);
        const QString why = name == names.constEnd()
                                ? QStringLiteral("slot %1 is empty in the layout").arg(it.key().first)
                                : QStringLiteral("slot %1 holds \"%2\" now").arg(it.key().first).arg(*name);
        result.skipped.append(
            QStringLiteral("%1 row(s) of reader \"%2\": %3").arg(it.value()).arg(it.key().second, why));
    }
    const int lost = pointsWithRows - int(points.size());
    if (lost > 0)
        result.skipped.append(QStringLiteral("%1 point(s) with no reader of the layout left out").arg(lost));
    for (SurveyPoint &p : points) {
        std::sort(p.readings.begin(), p.readings.end(),
                  [](const SurveyReading &a, const SurveyReading &b) { return a.slot < b.slot; });
        result.points.append(p);
    }
    return result;
}

SurveyLoad loadSurveyFile(const QString &path, const QList<SurveyReader> &readers)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        SurveyLoad result;
        result.found = true;
        result.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    return parseSurveyFile(file.readAll(), readers);
}

} // namespace korvi
