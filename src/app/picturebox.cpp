#include "app/picturebox.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QImage &image)
{
    m_picture = image;
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.size());
    update();
}

void PictureBox::clearPicture()
{
    m_picture = QImage();
    update();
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
    QImage image = reader.read();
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

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (m_stretch) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    } else if (m_center) {
        const QPoint topLeft((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
        p.drawImage(topLeft, m_picture);
    } else {
        p.drawImage(QPoint(0, 0), m_picture);
    }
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
