#pragma once

#include "survey/surveydata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace korvi {

// Survey points are kept beside the layout as LAYOUT.survey.csv: CSV (RFC 4180, UTF-8, LF line
// ends), header `point,x,y,time,slot,reader,value,reports,mean,lowest,highest,route,x_m,y_m`,
// one row per point and reader. `x`,`y` is the place on the floor plan in picture pixels.
// `time` is the local time in ISO 8601 with milliseconds and its offset (+00:00; older files say
// Z). `value` is the newest value the reader heard in the point's window, `reports` how many
// reports came in it, `mean` (two decimals at most), `lowest` and `highest` their statistics;
// all of them are empty when the reader did not hear the tag (then `reports` is 0). `route` is 0
// for a point taken standing, else the number of the walked route the row is a sample of.
// `x_m`,`y_m` is the place in metres from the plan's top left corner (two decimals), empty when
// the layout has no plan scale; loading goes by `x`,`y`.
//
// Files of the first version have only the first eight columns (header
// `point,x,y,time,slot,reader,value,reports`): they load as before, and points appended to such
// a file keep to its eight columns, so that no file mixes two headers.
//
// When LAYOUT.survey.csv is a file the tool cannot read (another header, semicolons, no read
// permission), it is left as it is and the survey goes on in LAYOUT.survey-2.csv, then -3, ...:
// `number` 1 gives the first name, 2 and up the others.
QString surveyFilePath(const QString &layoutPath, int number = 1);

inline constexpr const char *kSurveyHeader =
    "point,x,y,time,slot,reader,value,reports,mean,lowest,highest,route,x_m,y_m";
inline constexpr const char *kPointsOnlySurveyHeader = "point,x,y,time,slot,reader,value,reports";

// The columns a survey file holds: all of kSurveyHeader, or the eight of the first version.
enum class SurveyColumns { All, PointsOnly };

// The rows of one point, each ending in LF. `pixelsPerMetre` (0 for none) gives x_m and y_m.
QByteArray surveyRows(const SurveyPoint &point, double pixelsPerMetre = 0,
                      SurveyColumns columns = SurveyColumns::All);
// Header and rows of every point: a whole survey file.
QByteArray surveyFileBytes(const QList<SurveyPoint> &points, double pixelsPerMetre = 0);

// Appends each point to the file as it is taken, in the columns the file has (all for a new
// file; a file with a header of neither kind is not written). Every append writes the points' rows (and the
// header, when the file is new or empty) in one write of whole lines and flushes them to the
// disk before it returns, so a crash or kill at any moment afterwards loses no point. A write
// that fails (a full disk) is cut back to where the file ended before, so no half line stays.
class SurveyFileWriter
{
public:
    // `pixelsPerMetre`: the plan scale for the positions in metres, 0 for none.
    explicit SurveyFileWriter(const QString &path, double pixelsPerMetre = 0)
        : m_path(path), m_pixelsPerMetre(pixelsPerMetre)
    {
    }
    const QString &path() const { return m_path; }

    bool append(const SurveyPoint &point, QString *error);
    bool append(const QList<SurveyPoint> &points, QString *error);
    // Takes the rows of `point` out of the file, as a load of it finds them: rows of its number,
    // position and readers. Every other byte stays as it is, rows the tool left out at loading
    // included. The point's rows at the end of the file (the usual case: it was the last point
    // appended) are cut off; rows elsewhere are taken out by replacing the file in one step. A
    // point without rows in the file is no error.
    bool removePoint(const SurveyPoint &point, QString *error);

private:
    QString m_path;
    double m_pixelsPerMetre = 0;
};

// What loading a survey file found. Rows that do not fit the layout (a reader renamed or gone)
// are left out and described in `skipped`, and so are points with no row left. Lines that are no
// whole row of their own (a last line cut short, a malformed row) are left out and described in
// `damaged`. `error` is set when the file cannot be read or is no survey file (which of the two
// says `failure`; `error` is the text for people, in the interface's language); an empty file is
// a survey without points.
enum class SurveyLoadFailure { None, Unreadable, NotASurveyFile };
struct SurveyLoad
{
    bool found = false;
    SurveyColumns columns = SurveyColumns::All; // of the file; a new file gets all
    QList<SurveyPoint> points; // by number
    QStringList skipped;
    QStringList damaged;
    QString error;
    SurveyLoadFailure failure = SurveyLoadFailure::None;
    int lastLeftOutNumber = 0; // the highest point number of the rows left out
};

// Reads survey file bytes against the readers of the layout: a row counts only when its slot
// holds a reader of the same name.
SurveyLoad parseSurveyFile(const QByteArray &bytes, const QList<SurveyReader> &readers);
// Loads the file at `path`; a missing file is no error (found is false).
SurveyLoad loadSurveyFile(const QString &path, const QList<SurveyReader> &readers);

// The survey file of a layout and what it holds: LAYOUT.survey.csv, or the first file of the
// numbered names after it that the tool can read or that does not exist yet. `refused` names the
// files passed over, each with the reason.
struct SurveyFileChoice
{
    QString path;
    SurveyLoad load;
    QStringList refused;
};
SurveyFileChoice chooseSurveyFile(const QString &layoutPath, const QList<SurveyReader> &readers);

// Only one survey at a time writes the points of a layout: the window that surveys holds an
// advisory lock, LAYOUT.survey.csv.lock beside the layout, which a crashed holder leaves stale
// and the next taker clears.
class SurveyLock
{
public:
    explicit SurveyLock(const QString &layoutPath);
    ~SurveyLock();

    enum class Result { Taken, HeldElsewhere, Unavailable };
    // Unavailable: the lock file cannot be made (a read-only folder or a full disk), where the
    // survey goes on without a lock, as its writes fail there anyway. HeldElsewhere: another
    // window or program surveys this layout; `holder` describes it.
    Result take(QString *holder);
    void release();
    QString path() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace korvi
