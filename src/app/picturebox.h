#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

// A picture control: shows an image at its own size (optionally taking that size), centred,
// or stretched to the control. Mouse input is passed on as signals so that the owner of the
// control decides what a press, a move or a release means.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    void setPicture(const QImage &image);
    void clearPicture();

    // Reads a JPEG (.jpg, .jpeg) or BMP (.bmp) file, the decoder chosen by the extension.
    // On failure the picture is left empty and the reason is returned in `error`. Pictures up to
    // kMaxPictureSize open; a larger one is refused before it is decoded, with its size named.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    // Reads a picture file as loadFromFile() does, without touching any control.
    static QImage readFile(const QString &path, QString *error = nullptr);
    // Writes a picture in the format of the path's extension (JPEG or BMP).
    static bool writeFile(const QImage &picture, const QString &path, QString *error = nullptr);
    // The image format for a file name, chosen by its extension: "jpeg", "bmp" or empty.
    static QByteArray formatForPath(const QString &path);
    // The largest floor plan the program opens (a scan of a large building at a usable
    // resolution), and the image memory Qt is allowed to take to decode one.
    static constexpr QSize kMaxPictureSize{20000, 15000};
    static int allocationLimitMB();

    // Shows the picture scaled by `scale` (1: at its own pixel size); with automatic sizing the
    // control takes the scaled size.
    void setScale(double scale);
    double scale() const { return m_scale; }
    // The picture's size as shown at the scale.
    QSize shownSize() const;

    void setAutoSize(bool on) { m_autoSize = on; }
    void setStretch(bool on)
    {
        m_stretch = on;
        update();
    }
    void setCenter(bool on)
    {
        m_center = on;
        update();
    }

    // Free text kept with the control (the map keeps its picture's file name here).
    QString Hint;

signals:
    void mouseDown(Qt::MouseButton button, QPoint pos);
    void mouseMove(Qt::MouseButtons buttons, QPoint pos);
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    // Halved copies of a large picture (level k is 2^-k of it), so that painting it scaled down
    // samples a copy near the shown size instead of the whole picture each frame.
    std::vector<QImage> m_levels;
    double m_scale = 1.0;
    void paintScaled(QPainter &p, const QRect &exposed);
    void buildLevels(int count);
    static constexpr int kEagerLevelsAbove = 4096; // pixels along the longer side
    bool m_autoSize = false;
    bool m_stretch = false;
    bool m_center = false;
};
