#pragma once

#include "survey/surveydata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvi {

// Survey points are kept beside the layout as LAYOUT.survey.csv: CSV (RFC 4180, UTF-8, LF line
// ends), header `point,x,y,time,slot,reader,value,reports`, one row per point and reader. `time`
// is the local time in ISO 8601 with milliseconds and its offset (+00:00; older files say Z);
// `value` is empty when the reader did not hear
// the tag (then `reports` is 0).
QString surveyFilePath(const QString &layoutPath);

inline constexpr const char *kSurveyHeader = "point,x,y,time,slot,reader,value,reports";

// The rows of one point, each ending in LF.
QByteArray surveyRows(const SurveyPoint &point);
// Header and rows of every point: a whole survey file.
QByteArray surveyFileBytes(const QList<SurveyPoint> &points);

// Appends each point to the file as it is taken. Every append writes the point's rows (and the
// header, when the file is new or empty) in one write of whole lines and flushes them to the
// disk before it returns, so a crash or kill at any moment afterwards loses no point.
class SurveyFileWriter
{
public:
    explicit SurveyFileWriter(const QString &path) : m_path(path) {}
    const QString &path() const { return m_path; }

    bool append(const SurveyPoint &point, QString *error);
    // Replaces the file with these points in one step (after Undo).
    bool rewrite(const QList<SurveyPoint> &points, QString *error);

private:
    QString m_path;
};

// What loading a survey file found. Rows that do not fit the layout (a reader renamed or gone),
// malformed rows and a last line cut short are left out and described in `skipped`; points with
// no row left are left out too. `error` is set when the file cannot be read or is no survey file.
struct SurveyLoad
{
    bool found = false;
    QList<SurveyPoint> points; // by number
    QStringList skipped;
    QString error;
};

// Reads survey file bytes against the readers of the layout: a row counts only when its slot
// holds a reader of the same name.
SurveyLoad parseSurveyFile(const QByteArray &bytes, const QList<SurveyReader> &readers);
// Loads the file at `path`; a missing file is no error (found is false).
SurveyLoad loadSurveyFile(const QString &path, const QList<SurveyReader> &readers);

} // namespace korvi
