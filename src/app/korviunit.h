#pragma once

#include "core/devicerecord.h"
#include "app/picturebox.h"

#include <QFrame>
#include <QLabel>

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

// One status box of a status panel: shows the last signal value of one tag in its band colour.
// It paints itself whole from a kept picture of its look (see paintEvent), so its colours live
// here and not in its palette: a reading that changes them copies no palette.
class TStatusBox : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusBox(QWidget *parent = nullptr);

    void setColourText(const char *colourText);
    void setBoxColour(const QColor &colour);
    QColor boxColour() const { return m_colour; }
    void setCaptionColour(const QColor &colour);
    QColor captionColour() const { return m_captionColour; }

    quint32 ReadingTime = 0; // millisecond count of the reading shown (or of creation)

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor m_colour;
    QColor m_captionColour;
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
