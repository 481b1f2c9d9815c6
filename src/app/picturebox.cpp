#include "app/picturebox.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

QSize scaledSize(QSize size, double scale)
{
    if (scale == 1.0)
        return size;
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

// The largest bitmap Qt's BMP reader decodes.
constexpr qint64 kMaxBmpPixels = qint64(16384) * 16384;

// Width and height from a BMP file's header (Windows or OS/2 form); invalid when it has none.
QSize bmpHeaderSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray h = file.read(26);
    if (h.size() < 26 || !h.startsWith("BM"))
        return {};
    auto le = [&h](int at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    const quint32 infoSize = le(14, 4);
    if (infoSize == 12)
        return QSize(int(le(18, 2)), int(le(20, 2)));
    const qint32 w = qint32(le(18, 4)), hgt = qint32(le(22, 4));
    if (w <= 0 || hgt == 0 || hgt == std::numeric_limits<qint32>::min())
        return {};
    return QSize(w, std::abs(hgt));
}

} // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QImage &image)
{
    m_picture = image;
    m_levels.clear();
    // A large plan gets its halved copies now, while it is being opened, rather than at the first
    // zoom out, which would otherwise stall for as long as halving it takes.
    if (std::max(m_picture.width(), m_picture.height()) > kEagerLevelsAbove)
        buildLevels(int(std::ceil(std::log2(std::max(m_picture.width(), m_picture.height()) / 1024.0))));
    if (m_autoSize && !m_picture.isNull())
        resize(scaledSize(m_picture.size(), m_scale));
    update();
}

void PictureBox::clearPicture()
{
    m_picture = QImage();
    m_levels.clear();
    update();
}

void PictureBox::setScale(double scale)
{
    if (!(scale > 0) || scale == m_scale)
        return;
    m_scale = scale;
    if (m_autoSize && !m_picture.isNull())
        resize(scaledSize(m_picture.size(), m_scale));
    update();
}

QSize PictureBox::shownSize() const
{
    return scaledSize(m_picture.size(), m_scale);
}

int PictureBox::allocationLimitMB()
{
    // 32 bits a pixel, as JPEG and BMP pictures are decoded, rounded up to whole megabytes.
    const qint64 bytes = qint64(kMaxPictureSize.width()) * kMaxPictureSize.height() * 4;
    return int((bytes + (1 << 20) - 1) >> 20);
}

QByteArray PictureBox::formatForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "jpeg";
    if (suffix == u"bmp")
        return "bmp";
    return {};
}

QImage PictureBox::readFile(const QString &path, QString *error)
{
    const QByteArray format = formatForPath(path);
    if (format.isEmpty()) {
        if (error)
            *error = QStringLiteral("not a JPEG or BMP file name");
        return {};
    }
    QImageReader reader(path, format);
    // Only the format the extension names: a PNG renamed .jpg is not a JPEG.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    // The size first, from the header: a plan beyond what the program holds is refused with its
    // size, before memory is taken for it. Qt's own limit is raised to what the largest plan
    // needs (its default stops near 33 megapixels) and no further.
    QSize size = reader.size();
    if (!size.isValid() && format == "bmp")
        size = bmpHeaderSize(path); // Qt's reader names no size for a bitmap it will not open
    const QSize limit = kMaxPictureSize;
    if (size.isValid() && (size.width() > std::max(limit.width(), limit.height()) ||
                           size.height() > std::max(limit.width(), limit.height()) ||
                           qint64(size.width()) * size.height() > qint64(limit.width()) * limit.height())) {
        if (error)
            *error = QStringLiteral("The picture is %1 x %2 pixels; floor plans of up to %3 x %4 pixels can be "
                                    "opened. Scale it down, or cut it into parts.")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(limit.width())
                         .arg(limit.height());
        return {};
    }
    if (QImageReader::allocationLimit() < allocationLimitMB())
        QImageReader::setAllocationLimit(allocationLimitMB());
    QImage image = reader.read();
    if (image.isNull() && format == "bmp" && size.isValid() && qint64(size.width()) * size.height() > kMaxBmpPixels) {
        if (error)
            *error = QStringLiteral("The picture is a bitmap of %1 x %2 pixels; bitmaps of up to %3 megapixels "
                                    "can be opened. Save it as JPEG to open it.")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(kMaxBmpPixels / 1000000);
        return {};
    }
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

bool PictureBox::writeFile(const QImage &picture, const QString &path, QString *error)
{
    const QByteArray format = formatForPath(path);
    if (picture.isNull() || format.isEmpty()) {
        if (error)
            *error = picture.isNull() ? QStringLiteral("no picture")
                                      : QStringLiteral("not a JPEG or BMP file name");
        return false;
    }
    QImageWriter writer(path, format);
    if (format == "jpeg")
        writer.setQuality(95);
    if (!writer.write(picture)) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return true;
}

bool PictureBox::loadFromFile(const QString &path, QString *error)
{
    m_picture = QImage();
    update();
    const QImage image = readFile(path, error);
    if (image.isNull())
        return false;
    setPicture(image);
    return true;
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (m_scale != 1.0 && !m_stretch) {
        paintScaled(p, event->rect());
    } else if (m_stretch) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    } else if (m_center) {
        const QPoint topLeft((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
        p.drawImage(topLeft, m_picture);
    } else {
        p.drawImage(QPoint(0, 0), m_picture);
    }
}

void PictureBox::buildLevels(int count)
{
    while (int(m_levels.size()) < count) {
        const QImage &from = m_levels.empty() ? m_picture : m_levels.back();
        if (from.width() < 2 || from.height() < 2)
            break;
        m_levels.push_back(from.scaled(from.width() / 2, from.height() / 2, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    }
}

void PictureBox::paintScaled(QPainter &p, const QRect &exposed)
{
    const QSize shown = scaledSize(m_picture.size(), m_scale);
    const QPoint topLeft = m_center ? QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2)
                                    : QPoint(0, 0);
    const QRect target = exposed & QRect(topLeft, shown);
    if (target.isEmpty())
        return;
    // The smallest halved copy that is still at least as large as what is shown.
    int level = 0;
    while (m_scale * double(1 << (level + 1)) <= 1.0 && (m_picture.width() >> (level + 1)) > 0 &&
           (m_picture.height() >> (level + 1)) > 0)
        ++level;
    buildLevels(level);
    level = std::min(level, int(m_levels.size()));
    const QImage &source = level == 0 ? m_picture : m_levels[size_t(level - 1)];
    // Only the exposed part: its place in the source, in the source's pixels.
    const double toSource = double(source.width()) / shown.width();
    const double toSourceY = double(source.height()) / shown.height();
    const QRectF from((target.x() - topLeft.x()) * toSource, (target.y() - topLeft.y()) * toSourceY,
                      target.width() * toSource, target.height() * toSourceY);
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 1.0);
    p.drawImage(QRectF(target), source, from);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button(), event->position().toPoint());
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event->buttons(), event->position().toPoint());
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp(event->button(), event->position().toPoint());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click arrives as this event alone; it is a press as well, and
    // it comes before the double-click, as the press of the same double-click selects the marker
    // whose dialog then opens. What the dialog changes must not be followed by another press.
    emit mouseDown(event->button(), event->position().toPoint());
    emit doubleClicked();
}
