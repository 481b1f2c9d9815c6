#pragma once

#include "core/devicerecord.h"
#include "app/picturebox.h"

#include <QFrame>

// A device marker on the map. It is at the same time the device record: the device's
// settings travel with the marker in `Device`.
class TKorviUnit : public PictureBox
{
    Q_OBJECT
public:
    explicit TKorviUnit(QWidget *parent = nullptr);

    korvi::DeviceRecord Device;
    int Tag = 0; // slot number 1..100, the same as Device.UnitNo
};

// One status box of a status panel: shows the last signal value of one tag in its band colour,
// centred in a raised panel frame. It paints itself whole from a kept picture of its look (see
// paintEvent), so its colours and caption live here and not in a palette or a label: during a
// busy run every box takes a new caption up to 60 times a second, and a label's text setter
// also lays out, resolves its accessible interface and sends an event each time.
class TStatusBox : public QFrame
{
    Q_OBJECT
public:
    explicit TStatusBox(QWidget *parent = nullptr);

    void setColourText(const char *colourText);
    void setBoxColour(const QColor &colour);
    QColor boxColour() const { return m_colour; }
    void setCaptionColour(const QColor &colour);
    QColor captionColour() const { return m_captionColour; }
    // The caption: the value shown, or nothing. Repaints only when it differs.
    void setText(const QString &text);
    // Colour, caption colour and caption at once, as a run shows a reading: one repaint at most.
    void setLook(const QColor &colour, const QColor &captionColour, const QString &text);
    QString text() const { return m_text; }

    quint32 ReadingTime = 0; // millisecond count of the reading shown (or of creation)

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor m_colour;
    QColor m_captionColour;
    QString m_text;
    QByteArray m_colourText; // the colour text m_colour was last set from, if it was
};

// The 40 x 40 panel that stands in a device's place while monitoring runs: the upper box shows
// TAG 1, the lower box TAG 2. It keeps a copy of the device's settings taken at Start.
class TKorviPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TKorviPanel(QWidget *parent = nullptr);

    TStatusBox *pnl01 = nullptr;
    TStatusBox *pnl02 = nullptr;
    korvi::DeviceRecord Device; // copies of DeviceType, UnitNo, Manner, IPAddress, PortNo, ComPortNo
};
