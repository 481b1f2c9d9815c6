#include "app/korviunit.h"

#include "app/colours.h"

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
