#pragma once

#include "web/sharerefusal.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace korvi {

// A reader as the shared page places it: its status panel's top-left corner in floor-plan pixels.
struct ShareReader
{
    int slot = 0;
    QString name;
    QPoint pos;
};

// The layout as the shared page needs it: the floor plan picture as a browser shows it, its size
// (positions are in its pixels) and the readers. A plain value the program makes from the
// window's layout or, without a window, from the layout file.
struct ShareLayout
{
    QString name;         // the layout file's name, for the page's title
    QByteArray plan;      // the picture file's bytes; empty for none
    QByteArray planType;  // its MIME type: image/png, image/jpeg or image/bmp
    QSize planSize;       // the plan's size on the map
    QList<ShareReader> readers;
};

// What the shared page may do with the coverage survey. The program hands the server one of
// these when there is a survey to take points for; it acts exactly as a left click on the floor
// plan at that position in the window would.
class ShareSurvey
{
public:
    struct Point
    {
        int number = 0;
        QPoint pos;
        bool heard = false; // heard by at least one reader
    };

    virtual ~ShareSurvey() = default;
    virtual bool isSurveying() const = 0;
    virtual QList<Point> surveyPoints() const = 0;
    // Takes a point at a floor-plan position; None when taken, else why not.
    virtual ShareRefusal takePointAt(QPoint planPos) = 0;
    // Removes the newest point; None when removed, else why not.
    virtual ShareRefusal undoLastPoint() = 0;
};

} // namespace korvi
