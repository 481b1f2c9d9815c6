/*
 * Draws the whole map into one picture and writes it as a PNG or a one-page PDF. The constructor
 * fixes the shown area in map canvas coordinates; toImage() and save() both go through paint(), so
 * the two formats hold the same drawing. paint() lays down the floor plan, the zone outlines and
 * the devices with their names, then the info block, and last the scale bar, which has to know
 * where the block went. Whoever calls paint() fills the background first, since it leaves bare
 * spots untouched. The window is held by reference and must outlive the picture.
 */
#include "views/mappicture.h"

#include "app/colours.h"
#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "monitor/colourscale.h"
#include "survey/planscale.h"
#include "survey/zonepicture.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace korvi {

namespace {

constexpr int kPad = 6;
constexpr int kSwatchW = 60;
constexpr int kSwatchH = 18;

} // namespace

MapPicture::MapPicture(const MapWindow &window, MapPictureInfo info)
    : m_window(window), m_info(std::move(info))
{
    m_area = window.floorPlan().area;
    // The area starts as the floor plan and grows to take in devices that reach past it. With a
    // plan of 800x600 at 0,0 and a device of 40x20 at 790,100 it becomes 830x600.
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        const QRect r = window.deviceArea(slot);
        if (!r.isEmpty())
            m_area = m_area.united(r);
    }
    // Nothing can be painted on an image of size zero, so an empty map still gets one pixel.
    if (m_area.isEmpty())
        m_area = QRect(0, 0, 1, 1);
}

QImage MapPicture::toImage() const
{
    QImage image(m_area.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and a map without a plan picture leaves much of it
    // unpainted.
    image.fill(m_window.palette().color(QPalette::Button));
    QPainter painter(&image);
    paint(painter);
    return image;
}

void MapPicture::paint(QPainter &painter) const
{
    painter.save();
    // Until restore() the drawing is in map canvas coordinates. If the area starts at -20,-10, a
    // device at 0,0 lands at 20,10 in the picture.
    painter.translate(-m_area.topLeft());
    painter.setFont(m_window.font());

    const MapWindow::FloorPlan plan = m_window.floorPlan();
    if (!plan.picture.isNull())
        painter.drawImage(plan.area.topLeft(), plan.picture);
    // The layout's zones, as the map outlines them.
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    paintZoneOutlines(painter, loadZones(layout.file, layout.codePage).zones);

    const QFontMetrics fm(painter.font());
    for (int slot = 1; slot <= kMaxSlot; ++slot) {
        const QWidget *w = m_window.deviceWidget(slot);
        if (!w)
            continue;
        // In floor-plan pixels, whatever the zoom of the map on screen.
        const QRect r = m_window.deviceArea(slot);
        // The panel or marker as the window paints it, also when it is scrolled out of view.
        painter.drawPixmap(r.topLeft(), const_cast<QWidget *>(w)->grab());
        const QString name = m_window.layoutSnapshot().deviceName(slot);
        if (name.isEmpty())
            continue;
        // The name centred 2 pixels above the device, as the map's caption label stands, kept
        // inside the picture.
        QRect label(0, 0, fm.horizontalAdvance(name) + 8, fm.height() + 2);
        // Only the x of this centre counts; the height is set by the lines after it.
        label.moveCenter(QPoint(r.center().x(), 0));
        label.moveBottom(r.top() - 2);
        // A device at the upper edge has no room above it, so its name goes below.
        if (label.top() < m_area.top())
            label.moveTop(r.bottom() + 2);
        // The inner max covers a name wider than the picture: std::clamp needs a lower bound no
        // greater than the upper one, and the label then starts at the left edge. With an area 800
        // wide from 0, right() is 799, so a label 100 wide starts at 699 at most.
        label.moveLeft(
            std::clamp(label.left(), m_area.left(), std::max(m_area.left(), m_area.right() - label.width())));
        painter.fillRect(label, Qt::blue);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, name);
    }
    painter.restore();
    // After restore() the painter counts from the picture's own corner, as the block and the bar
    // both expect.
    const QRect block = paintInfo(painter);
    paintScaleBar(painter, block);
}

void MapPicture::paintScaleBar(QPainter &painter, const QRect &infoBlock) const
{
    const double scale = m_window.layoutSnapshot().pixelsPerMetre;
    const MapWindow::FloorPlan plan = m_window.floorPlan();
    // Without a picture the empty map stands for the plan: its pixels are measured alike.
    if (scale <= 0 || plan.area.isEmpty())
        return;
    // The painter is no longer shifted here, so the plan's rectangle is moved into picture
    // coordinates instead. Moving its left edge below keeps the right edge, so the bar gets a
    // narrower area.
    QRect area = plan.area.translated(-m_area.topLeft()).intersected(QRect(QPoint(0, 0), m_area.size()));
    // The bar stands in the plan's lower left corner, beside the info block when that is there.
    if (infoBlock.intersects(QRect(area.left(), area.bottom() - 60, 200, 61)))
        area.setLeft(infoBlock.right() + 1);
    painter.save();
    painter.setFont(m_window.font());
    drawScaleBar(painter, area, scale);
    painter.restore();
}

QRect MapPicture::paintInfo(QPainter &painter) const
{
    painter.save();
    painter.setFont(m_window.font());
    const QFontMetrics fm(painter.font());
    const int line = fm.height() + 2;

    QStringList lines;
    lines << (m_info.layoutName.isEmpty() ? QObject::tr("(layout not saved)") : m_info.layoutName);
    lines << m_info.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    lines << QObject::tr("TAG 1: %1").arg(m_info.tag1);
    lines << QObject::tr("TAG 2: %1").arg(m_info.tag2.isEmpty() ? QStringLiteral("-") : m_info.tag2);
    int textW = 0;
    for (const QString &l : lines)
        textW = std::max(textW, fm.horizontalAdvance(l));
    const QStringList extra{QObject::tr("no report yet"), QObject::tr("not heard / stale")};
    int legendW = kSwatchW + kPad + std::max(fm.horizontalAdvance(extra[0]), fm.horizontalAdvance(extra[1]));
    const int w = std::max(textW, legendW) + 2 * kPad;
    // Padding at top and bottom, the text lines, a gap and ten swatches: eight bands and the two
    // extra states. With a line of 18 pixels this is 12 + 72 + 6 + 180 = 270. The text lines are
    // counted, but the 10 must follow the number of swatch() calls below.
    const int h = 2 * kPad + int(lines.size()) * line + kPad + 10 * kSwatchH;

    // The block goes into the corner of the picture that hides the fewest devices.
    const QSize size = m_area.size();
    const QList<QPoint> corners{
        {size.width() - w, size.height() - h}, {size.width() - w, 0}, {0, size.height() - h}, {0, 0}};
    QRect block;
    int fewest = std::numeric_limits<int>::max();
    for (const QPoint &c : corners) {
        // In a picture smaller than the block the offset would be negative; held at 0, the block
        // keeps its upper left part and loses the rest.
        const QRect candidate(QPoint(std::max(0, c.x()), std::max(0, c.y())), QSize(w, h));
        int covered = 0;
        for (int slot = 1; slot <= kMaxSlot; ++slot) {
            const QRect r = m_window.deviceArea(slot);
            if (!r.isEmpty())
                covered += candidate.intersects(r.translated(-m_area.topLeft())) ? 1 : 0;
        }
        // Only a smaller count replaces the choice, so on a tie the earlier corner in the list
        // wins, the lower right first of all.
        if (covered < fewest) {
            fewest = covered;
            block = candidate;
        }
    }

    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 255, 255, 230));
    // An outline one pixel thick reaches one pixel past the rectangle's width and height, hence
    // the -1.
    painter.drawRect(block.adjusted(0, 0, -1, -1));
    int y = block.top() + kPad;
    for (const QString &l : lines) {
        painter.drawText(QRect(block.left() + kPad, y, w - 2 * kPad, line), Qt::AlignLeft | Qt::AlignVCenter,
                         l);
        y += line;
    }
    y += kPad;
    // Draws one legend row at y and moves y down, so the order of the calls is the order of the
    // rows.
    const auto swatch = [&](const QColor &fill, const QColor &text, const QString &caption,
                            const QString &meaning) {
        const QRect r(block.left() + kPad, y, kSwatchW, kSwatchH);
        painter.setPen(Qt::black);
        painter.setBrush(fill);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(text);
        painter.drawText(r, Qt::AlignCenter, caption);
        painter.setPen(Qt::black);
        painter.drawText(QRect(r.right() + kPad, y, w, kSwatchH), Qt::AlignLeft | Qt::AlignVCenter, meaning);
        y += kSwatchH;
    };
    // Highest band on top, as the window's legend stands.
    for (auto it = kSignalBands.rbegin(); it != kSignalBands.rend(); ++it)
        swatch(colourFromText(it->colourText), it->whiteCaption ? Qt::white : Qt::black,
               QString::fromLatin1(it->caption), QString());
    swatch(colourFromText(kWhiteText), Qt::black, QString(), extra[0]);
    swatch(colourFromText(kGreyText), Qt::black, QString(), extra[1]);
    painter.restore();
    return block;
}

bool MapPicture::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A name with any other ending gets PNG data.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(&file);
        // One point per pixel: the page is the picture's size.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(m_area.size()), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(m_info.layoutName);
        pdf.setCreator(QStringLiteral("korvi-signal-test"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            file.cancelWriting();
            if (error)
                *error = QObject::tr("the PDF could not be started");
            return false;
        }
        painter.fillRect(QRect(QPoint(0, 0), m_area.size()), m_window.palette().color(QPalette::Button));
        paint(painter);
        // Ending the painter completes the PDF, which has to happen before commit() closes the
        // file.
        painter.end();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(toImage())) {
            file.cancelWriting();
            if (error)
                *error = writer.errorString();
            return false;
        }
    }
    // A write error can still show up here, when the last data goes to disk and the file takes its
    // final name.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// `appDir` has to end in a separator, as the name is joined straight onto it. Only the last suffix
// of the layout file is dropped: "flat.v2.dat" gives "flat.v2-" and the time.
QString MapPicture::defaultPath(const QString &layoutFile, const QString &appDir, const QDateTime &time)
{
    const QString stamp = time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (layoutFile.isEmpty())
        return appDir + QStringLiteral("map-%1.png").arg(stamp);
    const QFileInfo info(layoutFile);
    return info.absolutePath() + u'/' + info.completeBaseName() + u'-' + stamp + QStringLiteral(".png");
}

} // namespace korvi
