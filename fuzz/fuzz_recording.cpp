// Any bytes as a recording (header, then rows) and as one CSV text: nothing crashes, the reader
// always gets to an end (also reading tag positions), the replay's index holds places a reader resumes at, CSV read in blocks
// splits as the whole file does, and every text written into a field reads back as it was.
#include "record/csv.h"
#include "record/recordformat.h"
#include "record/replayindex.h"

#include <QBuffer>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The whole input as a recording file, read as replay reads it.
    const int fd = ::memfd_create("recording", MFD_CLOEXEC);
    if (fd >= 0) {
        if (::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size())) {
            korvi::RecordReader reader;
            if (reader.open(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
                qint64 rows = 0;
                qint64 lastLine = 1;
                while (const std::optional<korvi::RecordRow> row = reader.next()) {
                    check(row->line > lastLine);
                    lastLine = row->line;
                    check(++rows <= bytes.count('\n'));
                }
                check(reader.atEnd() || !reader.error().isEmpty());
            }
            // With position rows given too: every one located reads as a finite place.
            korvi::RecordReader positions;
            positions.setReadsPositions(true);
            if (positions.open(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
                while (const std::optional<korvi::RecordRow> row = positions.next()) {
                    if (row->event == korvi::RecordRow::Event::Position)
                        check(!row->tag.isEmpty() && (row->position.located ? std::isfinite(row->position.x) &&
                                                                                  std::isfinite(row->position.y) &&
                                                                                  row->position.radius >= 0
                                                                            : !row->position.reason.isEmpty()));
                }
            }
            // The replay's index of it: checkpoints in order, each one a place a reader resumes at.
            QString error;
            const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
            if (const std::unique_ptr<korvi::ReplayIndex> index = korvi::ReplayIndex::build(path, {}, &error)) {
                const auto &checkpoints = index->checkpoints();
                check(!checkpoints.empty());
                for (size_t i = 1; i < checkpoints.size(); ++i)
                    check(checkpoints[i - 1].elapsedMs <= checkpoints[i].elapsedMs &&
                          checkpoints[i - 1].offset < checkpoints[i].offset);
                check(index->durationMs() >= checkpoints.back().elapsedMs);
                korvi::RecordReader again;
                if (again.open(path) && again.seek(checkpoints.back().offset, checkpoints.back().line)) {
                    if (const std::optional<korvi::RecordRow> row = again.next(); row && checkpoints.size() > 1)
                        check(row->offset == checkpoints.back().offset && row->line == checkpoints.back().line);
                }
            }
        }
        ::close(fd);
    }

    // The same bytes split as a survey file is, whole and read from a file in small blocks: both
    // give the same records at the same offsets.
    const QList<korvi::CsvRecord> whole = korvi::splitCsvFile(bytes);
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        korvi::CsvReader blocks(&buffer, 1 + qint64(size % 7));
        qsizetype n = 0;
        qint64 end = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (blocks.next()) {
            check(n < whole.size() && blocks.record().fields == whole[n].fields &&
                  blocks.line() == whole[n].line && blocks.complete() == whole[n].complete);
            check(blocks.begin() == end && blocks.end() > end);
            end = blocks.end();
            ++n;
        }
        check(n == whole.size() && (n == 0 || end == bytes.size()));
    }

    // Any text as one field: written guarded and quoted, read back unchanged.
    const QString text = QString::fromUtf8(bytes);
    QByteArray row;
    korvi::appendCsvField(row, text);
    row += ",x";
    const std::optional<QList<QByteArray>> fields = korvi::splitCsvRecord(row);
    check(fields && fields->size() == 2 && korvi::csvFieldText(fields->at(0)) == text);
    const QList<korvi::CsvRecord> records = korvi::splitCsvFile(row + '\n');
    check(records.size() == 1 && records[0].fields.size() == 2);
    // Behind another field (where no byte order mark of the file can be), the text reads back whole.
    const QList<korvi::CsvRecord> behind = korvi::splitCsvFile("x," + row + '\n');
    check(behind.size() == 1 && behind[0].fields.size() == 3 && behind[0].fields[1] == text);
    return 0;
}
