// Throughput of the receive path: framing and decoding of QL and RM800 report streams, fed in
// reads of the sizes a poll step sees, beside a plain memchr scan of the same bytes for the
// start byte as the physical reference.
#include "monitor/reportdecoder.h"
#include "monitor/reportframer.h"
#include "reportframes.h"

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Builds the report stream as one contiguous buffer. The generator is drawn in a fixed order, ID
// then value, then flags for RM800 only, so the bytes depend on the generator's state on entry.
QByteArray makeStream(bool ql, int reports, std::mt19937 &rng)
{
    QByteArray stream;
    stream.reserve(reports * 30);
    const QByteArray ids[] = {"2010072910309001", "2010072910309002", "2010072910309777", "20100729103090AB"};
    const quint16 flags[] = {0, 0x0800, 0x0400, 0x0C00};
    for (int i = 0; i < reports; ++i) {
        const QByteArray &id = ids[rng() % 4];
        const quint8 value = quint8(rng());
        // For QL, each report whose index divides by three (0, 3, 6, ...) carries the first ID
        // whatever was drawn; the others use the drawn one. The last argument alternates 0 and 1.
        if (ql)
            stream += korvi::sim::qlReport("R001", ql && (i % 3) ? id : QByteArray("2010072910309001"), value,
                                           i % 2);
        else
            stream += korvi::sim::rm800Report(id, value, flags[rng() % 4]);
    }
    return stream;
}

// Shared by both runs, but frames differs in meaning: reports decoded in decodeRun, start-byte
// hits in scanRun.
struct Result
{
    double seconds = 0;
    long frames = 0;
    long checksum = 0;
};

Result decodeRun(const QByteArray &stream, qint32 type, qsizetype readSize, int rounds)
{
    Result r;
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        // One framer lasts a whole round because a read may end inside a report, whose rest comes
        // with the next read. A fresh one per round keeps the rounds independent.
        korvi::ReportFramer framer(type);
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            // The last read is cut to what is left: 100 bytes in reads of 32 give 32, 32, 32 and
            // 4.
            const QByteArrayView read(stream.constData() + at, qMin(readSize, stream.size() - at));
            framer.feed(read, [&](QByteArrayView frame) {
                const korvi::TagReport report = korvi::decodeReport(type, frame);
                r.checksum += report.value + report.tagId.size();
                ++r.frames;
            });
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

Result scanRun(const QByteArray &stream, char startByte, qsizetype readSize, int rounds)
{
    Result r;
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            const char *p = stream.constData() + at;
            const char *end = p + qMin(readSize, stream.size() - at);
            // Stepping past each hit can leave p equal to end; the length is then 0, memchr
            // returns null and the loop ends.
            while ((p = static_cast<const char *>(std::memchr(p, startByte, size_t(end - p))))) {
                ++r.frames;
                ++p;
            }
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

} // namespace

int main()
{
    std::mt19937 rng(42);
    const int reports = 200000;
    const int rounds = 5;
    std::printf("%-6s %6s %12s %12s %12s %12s %8s\n", "model", "read", "MB/s", "reports/s", "scan MB/s",
                "ns/report", "ratio");
    for (bool ql : {true, false}) {
        const QByteArray stream = makeStream(ql, reports, rng);
        // Selects both framer and decoder, so it must agree with the model makeStream was asked
        // for.
        const qint32 type = ql ? 1 : 2;
        for (qsizetype readSize : {qsizetype(32), qsizetype(256), qsizetype(1024), qsizetype(2047)}) {
            const Result d = decodeRun(stream, type, readSize, rounds);
            const Result s = scanRun(stream, ql ? '\x02' : '\x06', readSize, rounds);
            // Covers all rounds, as the measured seconds do. A 6 MB stream gives 30 MB over 5
            // rounds; decoded in 0.1 s, that is 300 MB/s, and 100 ns for each of 1,000,000
            // reports.
            const double bytes = double(stream.size()) * rounds;
            std::printf("%-6s %6lld %12.1f %12.0f %12.1f %12.1f %8.1f\n", ql ? "QL" : "RM800",
                        static_cast<long long>(readSize), bytes / d.seconds / 1e6, d.frames / d.seconds,
                        bytes / s.seconds / 1e6, d.seconds * 1e9 / d.frames, d.seconds / s.seconds);
            // Catches lost and surplus frames alike, against 200000 * 5 = 1,000,000. A mismatch is
            // only printed; the exit code stays 0.
            if (d.frames != long(reports) * rounds)
                std::printf("  !! decoded %ld of %ld reports\n", d.frames, long(reports) * rounds);
            // Every report has its start byte (RM800 data may hold more). Checking the count also
            // keeps the compiler from dropping the scan, whose result is otherwise unused.
            if (s.frames < long(reports) * rounds)
                std::printf("  !! scan found %ld start bytes for %ld reports\n", s.frames,
                            long(reports) * rounds);
        }
    }
    return 0;
}
