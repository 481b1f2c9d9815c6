#pragma once

// The hand-worked site of the zone tests: one reader, two surveyed areas and three zones whose
// results are known without the tool (see fixture()).
#include "survey/certificate.h"
#include "layout/inidocument.h"
#include "survey/surveyfile.h"

#include <QByteArray>
#include <QString>

#include <cmath>

namespace zonefixture {

using namespace korvi;

// The one reader of the fixture stands at (300, 300): 230 within 30 px, 100 less for every
// tenfold distance, so "band 4 or better" (141) reaches 232 px.
constexpr QPointF kReader(300, 300);
inline double law(QPointF at)
{
    const double d = std::hypot(at.x() - kReader.x(), at.y() - kReader.y());
    return 230 - 100 * std::log10(std::max(d, 30.0) / 30);
}

// A grid of points every 20 px over [x0, x1] × [y0, y1], each hearing the law.
inline void addGrid(QList<SurveyPoint> &points, int x0, int x1, int y0, int y1)
{
    for (int y = y0; y <= y1; y += 20)
        for (int x = x0; x <= x1; x += 20) {
            SurveyPoint p;
            p.number = int(points.size()) + 1;
            p.pos = QPoint(x, y);
            SurveyReading r;
            r.slot = 1;
            r.reader = QStringLiteral("Hall");
            r.value = int(std::lround(law(p.pos)));
            r.reports = 3;
            r.mean = r.value;
            r.lowest = r.highest = r.value;
            p.readings << r;
            points << p;
        }
}

inline Zone zone(const QString &name, QRect r, std::optional<ZoneRequirement> requirement = {})
{
    return Zone{name, {r.topLeft(), QPoint(r.right() + 1, r.top()), r.bottomRight() + QPoint(1, 1), QPoint(r.left(), r.bottom() + 1)},
                requirement, 0};
}

// Surveyed around the reader (x 180..360) and in the far garage (x 700..880); nothing between.
inline CertificateInput fixture()
{
    CertificateInput in;
    in.plan = QSize(900, 600);
    in.readers = {{1, QStringLiteral("Hall"), kReader}};
    addGrid(in.points, 180, 360, 100, 500);
    addGrid(in.points, 700, 880, 80, 520);
    // Around the reader and surveyed: passes.
    in.zones.zones << zone(QStringLiteral("Hall"), QRect(200, 200, 200, 200));
    // x 400..500: the survey's reach (120 px from the points at x 360) ends at x 480, so 80 % is
    // measured; the rest is within 232 px of the reader and predicted to meet band 4.
    in.zones.zones << zone(QStringLiteral("Store"), QRect(400, 240, 100, 120));
    // Surveyed, but 400 px and more from the reader: at most 117, below band 4 everywhere.
    in.zones.zones << zone(QStringLiteral("Garage"), QRect(700, 100, 180, 400));
    return in;
}

// The fixture as files: the layout with the reader (its marker's centre at the reader) and the
// zones, and its survey.
inline QByteArray layoutBytes(const QList<Zone> &zones)
{
    IniDocument d = IniDocument::fromBytes("[KORVI]\r\n[KORVI001]\r\nName=Hall\r\nCommunication=127.0.0.1:1\r\n"
                                           "Top=284\r\nLeft=284\r\nType=1\r\n");
    ZoneSet set;
    set.zones = zones;
    writeZones(d, set);
    return d.toBytes();
}

} // namespace zonefixture
