#include "app/korviunit.h"

#include "app/colours.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QHash>
#include <QStyle>
#include <QVBoxLayout>

TKorviUnit::TKorviUnit(QWidget *parent) : PictureBox(parent) {}

namespace {

// What assistive tools read of a status box: its caption as its name, as they would of a label.
// They ask when they need it; a box tells them nothing at each new value, which would be up to 60
// times a second.
class StatusBoxAccessible : public QAccessibleWidget
{
public:
    explicit StatusBoxAccessible(TStatusBox *box) : QAccessibleWidget(box, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<const TStatusBox *>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *statusBoxAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStatusBox") && object && object->isWidgetType())
        return new StatusBoxAccessible(static_cast<TStatusBox *>(object));
    return nullptr;
}

} // namespace

TStatusBox::TStatusBox(QWidget *parent) : QFrame(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(statusBoxAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Every pixel is painted from the box's look, which has its own background: nothing under the
    // box needs painting first, and the background needs no palette.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_colour = Qt::white;
    m_captionColour = Qt::black;
}

void TStatusBox::setColourText(const char *colourText)
{
    // The window gives the same few texts of the colour scale again with every reading: only a
    // new one is read.
    if (colourText && m_colourText == colourText)
        return;
    setBoxColour(korvi::colourFromText(colourText));
    m_colourText = colourText;
}

void TStatusBox::setBoxColour(const QColor &colour)
{
    m_colourText.clear();
    setLook(colour, m_captionColour, m_text);
}

void TStatusBox::setText(const QString &text)
{
    setLook(m_colour, m_captionColour, text);
}

void TStatusBox::setLook(const QColor &colour, const QColor &captionColour, const QString &text)
{
    bool changed = false;
    if (colour != m_colour) {
        m_colour = colour;
        m_colourText.clear();
        changed = true;
    }
    if (captionColour != m_captionColour) {
        m_captionColour = captionColour;
        changed = true;
    }
    if (text != m_text) {
        m_text = text;
        changed = true;
    }
    if (changed)
        update();
}

void TStatusBox::setCaptionColour(const QColor &colour)
{
    setLook(m_colour, colour, m_text);
}

namespace {

// What a status box looks like; two boxes with the same look paint the same pixels.
struct StatusBoxLook
{
    QSize size;
    qreal ratio;
    QRgb colour;
    QRgb caption;
    bool enabled;
    QString text;

    bool operator==(const StatusBoxLook &o) const
    {
        return size == o.size && ratio == o.ratio && colour == o.colour && caption == o.caption &&
               enabled == o.enabled && text == o.text;
    }
};

size_t qHash(const StatusBoxLook &l, size_t seed = 0)
{
    return qHashMulti(seed, l.size.width(), l.size.height(), l.colour, l.caption, l.enabled, l.text);
}

// The looks drawn so far, shared by every box. A box has only a few hundred looks (its colours
// and a value of 0 to 255), so the bound is only a guard against an unforeseen use.
QHash<StatusBoxLook, QPixmap> &statusBoxLooks()
{
    static QHash<StatusBoxLook, QPixmap> looks;
    return looks;
}
constexpr qsizetype kMaxStatusBoxLooks = 8192;

} // namespace

void TStatusBox::paintEvent(QPaintEvent *)
{
    // During a busy run every box shows a new value up to 60 times a second, and laying out its
    // text and drawing its frame each time was most of the window's work. Each look is drawn
    // once, as the label would draw it with the box's colours in its palette, and kept.
    const StatusBoxLook key{size(), devicePixelRatioF(), m_colour.rgba(), m_captionColour.rgba(), isEnabled(),
                            m_text};
    QHash<StatusBoxLook, QPixmap> &looks = statusBoxLooks();
    auto found = looks.constFind(key);
    if (found == looks.cend()) {
        if (looks.size() >= kMaxStatusBoxLooks)
            looks.clear();
        QPalette pal = palette();
        pal.setColor(QPalette::Window, m_colour);
        pal.setColor(QPalette::WindowText, m_captionColour);
        QPixmap look(size() * key.ratio);
        look.setDevicePixelRatio(key.ratio);
        look.fill(m_colour);
        QPainter p(&look);
        // The frame is drawn from the palette's light and dark roles, which the box's colours
        // leave as they are.
        drawFrame(&p);
        const int flags = int(QStyle::visualAlignment(layoutDirection(), Qt::AlignCenter));
        style()->drawItemText(&p, contentsRect(), flags, pal, isEnabled(), m_text, foregroundRole());
        p.end();
        found = looks.insert(key, look);
    }
    QPainter(this).drawPixmap(0, 0, *found);
}

void TStatusBox::changeEvent(QEvent *event)
{
    // Looks kept for another font, style or palette are of no use any more.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        statusBoxLooks().clear();
    QFrame::changeEvent(event);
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
