// The hand-over certificate on a large site: 100 readers, 20 zones (some asking for two readers
// at every point) and 2,000 survey samples, judged and written as PDF; and the measured share of
// the hand-worked test site against the share worked out by hand from its survey.
//   build/bench/bench_certificate
#include "survey/certificatereport.h"
#include "survey/zones.h"
#include "survey/zonefixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

using namespace korvi;

namespace {

void figure(const char *what, double value, const char *unit, const char *target, bool met)
{
    std::printf("  %-58s %9.2f %-4s target %-10s %s\n", what, value, unit, target, met ? "met" : "NOT MET");
}

// A hall of 75 × 50 m at 40 px/m with readers on a 10 × 10 grid, each with its own offset and
// slope and a shadowing the model is not told about; the samples along a serpentine walk.
CertificateInput largeSite()
{
    CertificateInput in;
    in.pixelsPerMetre = 40;
    in.plan = QSize(3000, 2000);
    QRandomGenerator random(35);
    QList<std::pair<double, double>> laws;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const int slot = r * 10 + c + 1;
            in.readers << ModelReader{slot, QStringLiteral("Reader %1").arg(slot),
                                      QPointF(150 + c * 300, 100 + r * 200)};
            laws << std::pair{215 + random.bounded(20.0), 90 + random.bounded(40.0)};
        }
    for (int i = 0; i < 2000; ++i) {
        // 40 rows of 50 samples, every other row back again.
        const int row = i / 50, col = row % 2 ? 49 - i % 50 : i % 50;
        SurveyPoint p;
        p.number = i + 1;
        p.route = 1;
        p.pos = QPoint(30 + col * 59, 25 + row * 49);
        for (const ModelReader &r : in.readers) {
            SurveyReading reading;
            reading.slot = r.slot;
            reading.reader = r.name;
            const double d = std::max(40.0, std::hypot(p.pos.x() - r.position.x(), p.pos.y() - r.position.y()));
            const auto [offset, slope] = laws[r.slot - 1];
            const double v = offset - slope * std::log10(d / 40) + random.bounded(12.0) - 6;
            if (v >= 60) {
                reading.value = int(std::lround(std::min(255.0, v)));
                reading.reports = 3;
                reading.mean = reading.value;
                reading.lowest = reading.highest = reading.value;
            }
            p.readings << reading;
        }
        in.points << p;
    }
    for (int z = 0; z < 20; ++z) {
        const QRect r(100 + (z % 5) * 580, 80 + (z / 5) * 480, 400, 300);
        ZoneRequirement req;
        req.band = 4 + z % 3;
        req.readers = z % 4 == 0 ? 2 : 1;
        in.zones.zones << zonefixture::zone(QStringLiteral("Zone %1").arg(z + 1), r, req);
    }
    return in;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("Hand-over certificate\n");

    CertificateDocument doc;
    doc.input = largeSite();
    doc.site = QStringLiteral("Hall");
    doc.date = QDateTime::currentDateTime();
    QElapsedTimer timer;
    timer.start();
    doc.judgement = judgeZones(doc.input);
    const double judged = timer.elapsed() / 1000.0;
    const QByteArray pdf = certificatePdf(doc);
    const double total = timer.elapsed() / 1000.0;
    int failed = 0;
    for (const ZoneJudgement &z : doc.judgement.zones)
        failed += z.result == ZoneResult::Fail;
    std::printf("  100 readers, %lld zones (%d fail), %lld samples; PDF %lld kB\n",
                qlonglong(doc.judgement.zones.size()), failed, qlonglong(doc.input.points.size()),
                qlonglong(pdf.size() / 1024));
    figure("judging the zones", judged, "s", "-", true);
    figure("certificate of 100 readers, 20 zones, 2,000 samples", total, "s", "<= 30", total <= 30 && !pdf.isEmpty());

    // The test site: "Store" reaches 80 px into the survey's 120 px reach from x 360, of its
    // 100 px width.
    const CertificateJudgement hand = judgeZones(zonefixture::fixture());
    const double store = hand.zones[1].measuredShare;
    figure("measured share of the test zone \"Store\" off the hand value 80 %", std::abs(store - 80), "%", "<= 1",
           std::abs(store - 80) <= 1);
    return 0;
}
