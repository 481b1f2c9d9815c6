#pragma once

// Where a tag is: its position on the plan estimated from what the readers hear of it, with an
// uncertainty radius.
//
// With a survey, each reader's fitted model (its own distance law plus the residual field
// interpolated from the survey's points, so the walls the survey walked through are in it) says
// what the reader would report at every cell of the plan and where it would hear nothing; the
// position is the mean of the cells weighed by how well they explain the values heard, and the
// readers that hear nothing count against the cells where they should have. Without a survey, a
// default distance law whose offset is left free (it is the same for every reader and unknown),
// so only the readers' places and the ratios of their values matter.
//
// A tracker keeps the last second of each reader's values per tag, so an estimate stands still
// while the tag does and follows a walking tag within about a second; a weak pull towards the
// previous estimate keeps it from jumping between two equally likely places.
//
// No widgets: shared by the run's listener, the command line, the certificate and the benchmark.

#include "layout/layoutsnapshot.h"
#include "survey/readermodel.h"
#include "survey/surveydata.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace korvi {

// What one reader says of a tag now: its (mean) value, or that it hears nothing (value < 0).
struct LocatorInput
{
    int slot = 0;
    double value = -1;
    bool heard() const { return value >= 0; }
};

struct TagPosition
{
    bool valid = false;
    // Why there is no position (valid false), in English whatever the interface speaks: the
    // recording's position rows, the MQTT `reason` field and the phone page read it as it is.
    // People read it through tagPositionReasonText().
    QString reason;
    QPointF pos;    // plan pixels
    double radius = 0; // uncertainty radius, plan pixels
    int readersUsed = 0; // readers whose values went into it
    qint64 wallMs = 0;   // when it was worked out (the newest reading's time)
};

// A position's reason as people read it, in the interface's language (a reason the locator does
// not give, such as one from an older recording, as it is).
QString tagPositionReasonText(const QString &reason);

// The readers of a layout as the locator knows them: each at its marker's centre.
QList<ModelReader> locatorReaders(const LayoutSnapshot &layout);

class Locator
{
public:
    Locator() = default;
    // `model` null (or without a fitted reader): the default law. `area`: the part of the plan
    // to search, in plan pixels; empty: the readers' box with a margin.
    Locator(const QList<ModelReader> &readers, double pixelsPerMetre, const ReaderModel *model, QRectF area = {});
    // From a layout and its survey (may be empty): fits the model when the survey has points.
    static Locator forSite(const LayoutSnapshot &layout, const QList<SurveyPoint> &points);

    bool isValid() const { return !m_readers.empty(); }
    bool surveyed() const { return m_surveyed; }
    double pixelsPerMetre() const { return m_ppm; }
    QList<int> readerSlots() const;

    // The position from one set of inputs. `previous`, when valid, pulls the estimate gently
    // towards where the tag was `sinceMs` ago.
    TagPosition locate(const std::vector<LocatorInput> &inputs, const TagPosition *previous = nullptr,
                       double sinceMs = 0) const;

    // The default law without a survey: value = offset - slope * log10(d / 1 m), offset free.
    static constexpr double kDefaultOffset = 220;
    static constexpr double kDefaultSlope = 120;

private:
    struct Reader
    {
        int slot = 0;
        QPointF position;
        // Per cell: predicted value (with a model) or log10 of the distance in d0 (without),
        // its deviation, and log of the chance of hearing nothing there.
        std::vector<float> value, inverseDeviation, logDeviation, logSilent;
    };
    void prepare(Reader &r, const ReaderFit *fit) const;
    const Reader *reader(int slot) const;

    std::vector<Reader> m_readers;
    bool m_surveyed = false;
    double m_ppm = 0;
    double m_metre = 30; // pixels in a metre (30 without a scale)
    double m_cell = 15;
    QRectF m_area;
    int m_columns = 0, m_rows = 0;
};

// The values of the last second of each reader, per tag, and the estimates made from them.
class TagTracker
{
public:
    struct Options
    {
        double windowMs = 1000; // a reader's value is the mean of its last second,
        double recentMs = 500;  // each value weighed by exp(-age / recentMs), so a walking tag's
                                // estimate lags it by about a third of a second, not a half
        double silentMs = 2000; // heard nothing this long: it does not hear the tag
    };
    explicit TagTracker(std::shared_ptr<const Locator> locator) : TagTracker(std::move(locator), Options()) {}
    TagTracker(std::shared_ptr<const Locator> locator, Options options);

    void add(const QByteArray &tag, int slot, int value, qint64 wallMs);
    // The estimate of `tag` at `wallMs` from the readings so far (and the previous estimate).
    TagPosition update(const QByteArray &tag, qint64 wallMs);
    // The newest estimate made, without working it out again.
    TagPosition last(const QByteArray &tag) const;
    QList<QByteArray> tags() const { return m_tags.keys(); }
    const Locator &locator() const { return *m_locator; }

private:
    struct Tag
    {
        qint64 firstMs = 0;
        QHash<int, std::deque<std::pair<qint64, int>>> values; // per slot: (ms, value)
        QHash<int, qint64> lastHeard;
        TagPosition position;
    };
    std::shared_ptr<const Locator> m_locator;
    Options m_options;
    QHash<QByteArray, Tag> m_tags;
};

// Positioning on this site from its own survey: each point located from its own readings with
// a model fitted without it and without every point closer than 1 m (30 pixels without a scale).
struct LocatingAccuracy { int points = 0; double median = 0; double p90 = 0; double worst = 0; bool metres = false; };

LocatingAccuracy siteLocatingAccuracy(const LayoutSnapshot &layout, const QList<SurveyPoint> &points);

// The same per point: where it was taken and where it was located (invalid when none of its
// readers heard the tag). `maxPoints` spreads the held-out points evenly when there are more.
struct LocatedPoint
{
    int number = 0;
    QPointF truth;
    TagPosition estimate;
    double error = 0; // metres with a scale, else pixels; NaN without an estimate
};
std::vector<LocatedPoint> leaveOneOutLocated(const LayoutSnapshot &layout, const QList<SurveyPoint> &points,
                                             int maxPoints = 300);
// Points of another walk located with a model fitted from `survey` alone (empty: the default law).
std::vector<LocatedPoint> locateWalk(const LayoutSnapshot &layout, const QList<SurveyPoint> &survey,
                                     const QList<SurveyPoint> &walk);
// The inputs of a survey point: each reader measured there, its mean value or not heard.
std::vector<LocatorInput> inputsOf(const SurveyPoint &point);
// Median, 90th percentile and worst of the located points' errors.
LocatingAccuracy accuracyOf(const std::vector<LocatedPoint> &located, bool metres);

} // namespace korvi
