#pragma once

#include "survey/coveragepicture.h"
#include "survey/locator.h"
#include "survey/predictedpicture.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvi {

// The predicted coverage page: the best reader's predicted map (suggested readers on it as
// proposed ones), the model's figures and the suggestions, when made.
struct ReportPrediction
{
    bool valid = false;
    PredictedScene scene;
    QList<QPair<QString, QString>> figures;
    QStringList suggestionHeader;
    QList<QStringList> suggestionRows;
};

// Everything a survey report shows, as plain values: the window (or any caller) copies them out
// of its layout, survey and run, and the report is built from nothing else.
struct SurveyReportInput
{
    QString site;       // the layout's name
    QString layoutFile; // the layout file, full path
    QDateTime date;     // when the report was made
    QString tag1;
    QString tag2;
    // Free text the surveyor gives: who surveyed, for whom.
    QString surveyor;
    QString customer;

    QImage plan; // null: a plain background of `area`
    QSize area;
    double pixelsPerMetre = 0; // 0: the plan has no scale; lengths and areas are then in pixels
    CoverageOptions options;
    int thresholdBand = 3;
    QList<SurveyPoint> points;
    QList<CoverageReaderMark> readers; // the layout's readers, each with its own map page

    // The reader table: from the run when one happened, else the layout's readers.
    QString readerTableTitle;
    QStringList readerTableHeader; // a "\n" breaks a header in two lines
    QList<QStringList> readerTableRows;

    ReportPrediction prediction; // no page when not valid
    QList<Zone> zones;           // outlined on every map
    // The survey's points located leaving each out (leaveOneOutLocated): the positioning line
    // and the page of where the error is large; empty: neither.
    std::vector<LocatedPoint> located;
};

// The share below the threshold on one map: the best of all readers (slot 0) or one reader.
struct ReportMapFigures
{
    int slot = 0;
    QString name;
    int measuredPoints = 0; // points and route samples where this map has a value
    HoleSummary holes;
};

// The report's figures.
struct SurveyReportSummary
{
    int standingPoints = 0;
    int routeSamples = 0;
    int routes = 0;
    double routeLengthPixels = 0;
    double surveyedAreaPixels = 0; // square pixels with a value on the best reader's map
    double coveredAreaPixels = 0;  // of those, at or above the threshold
    ReportMapFigures best;
    QList<ReportMapFigures> readers; // in the order of SurveyReportInput::readers
};

// Length of the walked routes in picture pixels: for each route, the distances between its
// consecutive samples (by point number) added up. Standing points add nothing.
double routeLengthPixels(const QList<SurveyPoint> &points);

// A report ready to be written: the figures and the map of every page.
struct SurveyReport
{
    SurveyReportInput input;
    SurveyReportSummary summary;
    CoverageScene bestScene;
    QList<CoverageScene> readerScenes; // in the order of input.readers
};
SurveyReport buildSurveyReport(SurveyReportInput input);

// Texts the report uses, so callers and checks say the same.
QString reportLengthText(double pixels, double pixelsPerMetre);
QString reportAreaText(double squarePixels, double pixelsPerMetre);

// The report as PDF: a cover (site, layout file, date, tags, surveyor, customer), a summary
// (points, routes and their length, surveyed and covered area, the share below the threshold of
// the best reader and of each reader), the best reader's map, one page per reader, the reader
// table and the list of points. Text is real text.
QByteArray surveyReportPdf(const SurveyReport &report);

// Builds the report and writes it to `path` in one step (a temporary file beside it renamed over
// it), so a failure leaves no half written file and an existing file as it was. False with a
// reason when the survey has no points or the file cannot be written.
bool writeSurveyReport(const QString &path, const SurveyReportInput &input, QString *error);

} // namespace korvi
