// Draws the built-in pictures of the tool: the sample floor plan of a flat, the two marker
// pictures and the glyph of the clear-picture button. Run it from the build tree:
//   cmake --build build --target make-pictures && build/make-pictures resources
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The fill comes first because the 6 pixel pen is centred on the edge and reaches 3 pixels into
// the room. Where two rooms share an edge, the later fill covers half of the earlier wall and the
// later outline then restores it.
void room(QPainter &p, const QRect &r, const QString &name, const QColor &floor)
{
    p.fillRect(r, floor);
    p.setPen(QPen(QColor(40, 40, 40), 6));
    p.drawRect(r);
    p.setPen(QColor(60, 60, 60));
    QFont f(QStringLiteral("Sans Serif"));
    // A size in pixels keeps the text the same whatever resolution the platform reports.
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, name);
}

// The gap starts at `at` and runs 40 pixels to the right or down. Its pen is wider than the 6
// pixel wall, so the wall vanishes under it completely.
void door(QPainter &p, QPoint at, bool horizontal)
{
    // A gap in the wall with the swing of the door leaf.
    p.setPen(QPen(QColor(245, 240, 230), 8));
    if (horizontal)
        p.drawLine(at, at + QPoint(40, 0));
    else
        p.drawLine(at, at + QPoint(0, 40));
    p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    // The square around `at` gives a circle of radius 40, and angles count in sixteenths of a
    // degree, counter-clockwise from the right. For the horizontal door at (420, 200) the arc runs
    // from (460, 200) up to (420, 160); a vertical one starts at the lower end of its gap and
    // swings to the right.
    p.drawArc(QRect(at - QPoint(40, 40), QSize(80, 80)), horizontal ? 0 : -90 * 16, 90 * 16);
}

// Later steps paint over earlier ones: grid, rooms, doors, windows, caption. The rooms cover x 40
// to 748 and y 40 to 532, which leaves a margin of 40 pixels, one grid square, on each side.
QImage floorPlan()
{
    QImage img(788, 572, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 247));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Fine grid: the plan is drawn on 1 m squares of 40 pixels.
    p.setPen(QColor(232, 232, 226));
    for (int x = 0; x < img.width(); x += 40)
        p.drawLine(x, 0, x, img.height());
    for (int y = 0; y < img.height(); y += 40)
        p.drawLine(0, y, img.width(), y);
    room(p, QRect(40, 40, 300, 240), QStringLiteral("Living room"), QColor(245, 240, 230));
    room(p, QRect(340, 40, 200, 160), QStringLiteral("Kitchen"), QColor(236, 244, 236));
    room(p, QRect(540, 40, 208, 240), QStringLiteral("Bedroom 1"), QColor(236, 238, 248));
    room(p, QRect(340, 200, 200, 120), QStringLiteral("Hall"), QColor(248, 246, 238));
    room(p, QRect(40, 280, 200, 252), QStringLiteral("Bedroom 2"), QColor(236, 238, 248));
    room(p, QRect(240, 320, 140, 212), QStringLiteral("Bath"), QColor(230, 242, 248));
    room(p, QRect(380, 320, 368, 212), QStringLiteral("Office"), QColor(244, 240, 248));
    // Each position must lie on a wall that is already drawn, so doors follow the rooms. The last
    // one, at y 320, sits on the edge between hall and office.
    door(p, QPoint(420, 200), true);
    door(p, QPoint(340, 230), false);
    door(p, QPoint(540, 220), false);
    door(p, QPoint(150, 280), true);
    door(p, QPoint(280, 320), true);
    door(p, QPoint(460, 320), true);
    // Balcony and windows.
    p.setPen(QPen(QColor(100, 140, 200), 4));
    // The 4 pixel line lies inside the 6 pixel outer wall at y 40, so a thin dark rim stays
    // visible on both sides.
    for (int x : {90, 200, 600, 680})
        p.drawLine(x, 40, x + 40, 40);
    p.setPen(QColor(90, 90, 90));
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(40, 540, 708, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Sample floor plan, 1 square = 1 m"));
    return img;
}

// Measures are fractions of the size, so one drawing serves both small and large markers. The
// outline is a sixteenth of the size wide and centred 6 % in from the border, which keeps its
// outer half within the image: at 32 pixels the pen is 2 wide and its centre 1.92 from the edge.
QImage marker(int size, bool ql)
{
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QFont f(QStringLiteral("Sans Serif"));
    f.setBold(true);
    if (ql) {
        // QL: a blue round reader with radio waves.
        p.setBrush(QColor(30, 90, 200));
        p.setPen(QPen(QColor(10, 40, 110), s / 16));
        p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
        f.setPixelSize(int(s * 0.42));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("QL"));
    } else {
        // RM800: an orange square reader.
        p.setBrush(QColor(240, 130, 20));
        p.setPen(QPen(QColor(120, 60, 0), s / 16));
        p.drawRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
        f.setPixelSize(int(s * 0.40));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("RM"));
    }
    return img;
}

QImage clearGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(QColor(235, 235, 235));
    // Half-pixel coordinates put a 1 pixel pen exactly on one pixel row or column; whole numbers
    // would smear it over two under antialiasing.
    p.drawRect(QRectF(1.5, 2.5, 11, 9));
    p.setPen(QPen(QColor(200, 20, 20), 2.2));
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
    return img;
}

bool save(const QImage &img, const QString &path, const QByteArray &format, bool progressive = false)
{
    QImageWriter w(path, format);
    if (progressive) {
        w.setProgressiveScanWrite(true);
        w.setQuality(85);
    }
    if (!w.write(img)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QGuiApplication is constructed, so this must come first.
    // It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = save(floorPlan(), out.filePath(QStringLiteral("floorplan.jpg")), "jpeg", true);
    // The compound assignment still calls save after an earlier failure, so each picture is tried
    // and one failure is enough for exit status 1.
    ok &= save(marker(226, true), out.filePath(QStringLiteral("marker-ql.png")), "png");
    ok &= save(marker(32, false), out.filePath(QStringLiteral("marker-rm800.png")), "png");
    ok &= save(clearGlyph(), out.filePath(QStringLiteral("clear.png")), "png");
    return ok ? 0 : 1;
}
