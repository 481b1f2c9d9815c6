// Draws the program's icon in the usual sizes: a reader on a floor plan sending out signal arcs
// in the colours of the legend's bands. Run it from the build tree:
//   cmake --build build --target make-icon && build/make-icon resources/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

// The icon at `size` pixels, drawn on a 64-unit grid.
QImage icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Tile: deep blue, a little lighter at the top.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x2b, 0x4f, 0x8e));
    tile.setColorAt(1, QColor(0x13, 0x2a, 0x55));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // Walls of a floor plan, left out where they would only blur.
    if (size >= 32) {
        p.setPen(QPen(QColor(255, 255, 255, 110), 2.0, Qt::SolidLine, Qt::SquareCap));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10, 10, 44, 44));
        p.drawLine(QPointF(32, 10), QPointF(32, 24));
        p.drawLine(QPointF(32, 32), QPointF(54, 32));
    }

    // Signal arcs around the reader, strong near it and weaker outwards: the legend's light
    // green, yellow and orange.
    const QPointF reader(18, 46);
    const QColor arcs[] = {QColor(0x90, 0xee, 0x90), QColor(0xff, 0xff, 0x00), QColor(0xff, 0xa5, 0x00)};
    const double radii[] = {11, 20, 29};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(arcs[i], size >= 32 ? 4.5 : 6.0, Qt::SolidLine, Qt::RoundCap));
        const double r = radii[i];
        p.drawArc(QRectF(reader.x() - r, reader.y() - r, 2 * r, 2 * r), 5 * 16, 80 * 16);
    }
    // The reader itself.
    p.setPen(QPen(QColor(0x13, 0x2a, 0x55), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(reader, 5.5, 5.5);
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QDir(dir).filePath(QStringLiteral("korvi-signal-test-%1.png").arg(size));
        if (!icon(size).save(path)) {
            std::fprintf(stderr, "make-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
