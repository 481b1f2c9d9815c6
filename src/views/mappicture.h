#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

class QPainter;

namespace korvi {

class MapWindow;

// What the map picture says besides the map.
struct MapPictureInfo
{
    QString layoutName; // file name of the layout, empty for an unsaved one
    QString tag1;
    QString tag2;
    QDateTime time; // local time the picture shows
};

// A picture of the whole map for handing over: the full floor plan (not just the part scrolled
// into view) with its scale bar when the layout has a scale, every device with its name, in a
// run its two status boxes as they are now and otherwise its marker, and a block with the
// legend, the tag IDs, the layout name and the time.
class MapPicture
{
public:
    MapPicture(const MapWindow &window, MapPictureInfo info);

    // Size of the picture: the floor plan, grown only where a device lies outside it.
    QSize size() const { return m_area.size(); }
    QImage toImage() const;
    // Writes a PNG, or a PDF (one page of the picture's size) when the name ends in ".pdf".
    // The file is replaced in one step, so a failed save leaves an earlier file untouched.
    bool save(const QString &path, QString *error) const;

    // Default file name: the layout's name and the time, in the layout's folder (the program
    // folder for a layout never saved), e.g. /site/flat-20261216-141503.png.
    static QString defaultPath(const QString &layoutFile, const QString &appDir, const QDateTime &time);

private:
    void paint(QPainter &painter) const;
    // Returns where the block went.
    QRect paintInfo(QPainter &painter) const;
    // The plan's scale bar, when the layout has a scale, clear of the info block.
    void paintScaleBar(QPainter &painter, const QRect &infoBlock) const;

    const MapWindow &m_window;
    MapPictureInfo m_info;
    QRect m_area; // the part of the map canvas the picture shows
};

} // namespace korvi
