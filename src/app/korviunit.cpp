#include "app/korviunit.h"

#include "app/colours.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QVBoxLayout>

TKorviUnit::TKorviUnit(QWidget *parent) : PictureBox(parent) {}

TStatusBox::TStatusBox(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    m_colour = Qt::white;
    m_captionColour = Qt::black;
    applyPalette();
}

void TStatusBox::setColourText(const char *colourText)
{
    setBoxColour(korvi::colourFromText(colourText));
}

void TStatusBox::setBoxColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    applyPalette();
}

void TStatusBox::setCaptionColour(const QColor &colour)
{
    if (colour == m_captionColour)
        return;
    m_captionColour = colour;
    applyPalette();
}

void TStatusBox::applyPalette()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_colour);
    pal.setColor(QPalette::WindowText, m_captionColour);
    setPalette(pal);
}

void TStatusBox::paintEvent(QPaintEvent *)
{
    // During a busy run every box shows a new value up to 60 times a second, and laying out its
    // text and drawing its frame each time was most of the window's work. A box has only a few
    // hundred looks (its colours and a value of 0 to 255), so each look is drawn once, as the
    // label would draw it, and kept.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("korvi-status-box %1x%2 %3 %4 %5 %6 %7")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(m_colour.rgba())
                            .arg(m_captionColour.rgba())
                            .arg(isEnabled() ? 1 : 0)
                            .arg(text());
    QPixmap look;
    if (!QPixmapCache::find(key, &look)) {
        look = QPixmap(size() * ratio);
        look.setDevicePixelRatio(ratio);
        look.fill(palette().color(backgroundRole()));
        QPainter p(&look);
        drawFrame(&p);
        const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
        style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
        p.end();
        QPixmapCache::insert(key, look);
    }
    QPainter(this).drawPixmap(0, 0, look);
}

void TStatusBox::changeEvent(QEvent *event)
{
    // Looks kept for another font or style are of no use any more.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QPixmapCache::clear();
    QLabel::changeEvent(event);
}

TKorviPanel::TKorviPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    pnl01 = new TStatusBox(this);
    pnl01->setObjectName(QStringLiteral("pnl01"));
    pnl01->setFixedHeight(20);
    pnl02 = new TStatusBox(this);
    pnl02->setObjectName(QStringLiteral("pnl02"));
    layout->addWidget(pnl01);
    layout->addWidget(pnl02, 1);
}
