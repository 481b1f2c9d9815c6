#pragma once

// Predicted coverage: a model of each reader fitted from a survey, which says what the reader
// would report anywhere on the plan, how sure that is, and where it would hear nothing.
//
// Per reader, a distance law of its own, value = offset - slope * log10(d / d0) with d0 one metre
// (30 pixels on a plan without a scale), fitted by least squares to the values it heard; the
// points where it heard nothing are censored observations (the value there was below the
// lowest it ever reports) and enter the fit through their expected value below that floor
// (Tobit by expectation-maximisation). What the law leaves (walls, furniture, the reader's
// antenna) is spatially smooth, so the residuals are interpolated by a Gaussian process
// (simple kriging) whose length and noise share are chosen per reader by leave-one-out. The model
// is told only the readers' positions, the plan scale and the survey.
//
// No widgets: shared by the coverage window, the report, the command line and the benchmark.

#include "survey/surveydata.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace korvi {

// A reader as the model knows it: its slot, name, and where it stands on the plan (its marker's
// centre).
struct ModelReader
{
    int slot = 0;
    QString name;
    QPointF position;
};

// One reader's observation at one place: a value heard, or nothing heard (value < 0).
struct ModelObservation
{
    QPointF pos;
    double value = -1;
    bool heard() const { return value >= 0; }
};

// The observations of `slot` in a survey, each reading taken as `measure` says; points where the
// reader was not measured give none.
std::vector<ModelObservation> modelObservations(const QList<SurveyPoint> &points, int slot,
                                                SurveyMeasure measure = SurveyMeasure::Mean);

// Fewer heard points than this and a reader is not fitted (the command line reports it).
inline constexpr int kMinHeardPoints = 5;

struct ModelPrediction
{
    double value = 0;     // expected value the reader reports here
    double deviation = 0; // standard deviation of one report's value about it
    bool heard = false;   // the expected value is at or above the lowest the reader reports
};

// The fitted model of one reader. Copyable; the residual field is shared between copies.
class ReaderFit
{
public:
    bool valid() const { return m_valid; }
    QString error() const { return m_error; } // why a reader was not fitted

    // The distance law alone (as for a reader moved elsewhere or a proposed one).
    double lawAt(QPointF pos) const;
    // The law plus the interpolated residual, with its uncertainty.
    ModelPrediction predict(QPointF pos) const;
    // The same with the reader standing at `at` instead: the residuals belong to where the
    // reader was measured, so only the law moves with it and the uncertainty is the law's.
    ModelPrediction predictMoved(QPointF at, QPointF pos) const;

    ModelReader reader;
    double offset = 0;     // value at d0 or closer
    double slope = 0;      // fall per tenfold distance
    double floor = 0;      // lowest value the reader reports; below it, nothing is heard
    double lawDeviation = 0; // deviation of the heard values about the law
    double length = 0;     // residual correlation length, plan pixels
    double noiseShare = 0; // share of the residual variance that is report-to-report noise
    int heardCount = 0;
    int notHeardCount = 0;

private:
    friend class ReaderModel;
    ModelPrediction fromLaw(double law, double residual, double residualVariance) const;

    bool m_valid = false;
    QString m_error;
    double m_d0 = 30;
    struct Field;
    std::shared_ptr<const Field> m_field;
};

struct ModelOptions
{
    double pixelsPerMetre = 0; // 0: the plan has no scale
    // Held out together with each point in the honesty figures: every point closer than this.
    double holdOutMetres = 1;
    double holdOutPixels = 30; // without a scale
    // False: the distance law alone, without the interpolated residuals (the plain law the
    // benchmark compares against).
    bool residualField = true;
};

// The honesty of one reader's model: each point predicted from a fit without it and without
// every point near it.
struct HonestyFigures
{
    int heldOut = 0; // heard points predicted
    double rms = 0;
    double bias = 0;      // mean of predicted minus measured
    double bandRight = 0;      // share whose predicted value is in the measured band of the legend
    double thresholdRight = 0; // share predicted on the measured side of the threshold
};

class ReaderModel
{
public:
    // Fits every reader from its observations; readers with too few heard points are kept
    // invalid with the reason.
    static ReaderModel fit(const QList<ModelReader> &readers, const QList<SurveyPoint> &points,
                           const ModelOptions &options, SurveyMeasure measure = SurveyMeasure::Mean);
    // One reader from its observations (the building block, also of the honesty figures).
    static ReaderFit fitReader(const ModelReader &reader, const std::vector<ModelObservation> &observations,
                               const ModelOptions &options, const ReaderFit *prior = nullptr);

    const std::vector<ReaderFit> &readers() const { return m_readers; }
    const ReaderFit *reader(int slot) const;
    // The law of a reader proposed where none was measured: the median fitted reader's.
    ReaderFit medianReader(QPointF at) const;
    const ModelOptions &options() const { return m_options; }

    // Leave-out figures of `slot` against `thresholdValue` (lowest value counted as covered).
    HonestyFigures honesty(int slot, int thresholdValue) const;
    // Pairs of (measured, predicted) of every heard point of `slot`, in the order of the survey's
    // points, each predicted from a fit without it and its neighbours (NaN where too few points
    // were left for a fit).
    // `cancel`, when set from another thread, ends the work early (the pairs are then partial).
    std::vector<std::pair<double, double>> heldOutPairs(int slot, const std::atomic<bool> *cancel = nullptr) const;

private:
    std::vector<ReaderFit> m_readers;
    std::vector<std::vector<ModelObservation>> m_observations; // per reader, as fitted
    ModelOptions m_options;
};

// Figures over many (measured, predicted) pairs.
HonestyFigures honestyOf(const std::vector<std::pair<double, double>> &pairs, int thresholdValue);

} // namespace korvi
