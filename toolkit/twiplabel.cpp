#include "twiplabel.h"

#include "elementinput.h"
#include "usercontrol.h"

#include <QPainter>
#include <QStyle>
#include <cmath>

namespace tk {

TwipLabel::TwipLabel(QWidget *parent) : QLabel(parent), m_input(new ElementInput(this))
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    SetForeColor(m_foreColor);
    SetFont(m_font);
}

TwipLabel::~TwipLabel() = default;

void TwipLabel::SetCaption(const QString &caption)
{
    if (caption == text())
        return;
    setText(caption);
    autoSize();
    emit Change();
}

void TwipLabel::SetForeColor(OleColor colour)
{
    m_foreColor = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(colour));
    setPalette(pal);
}

void TwipLabel::SetFont(const FontDesc &font)
{
    m_font = font;
    setFont(font.toQFont());
    autoSize();
}

double TwipLabel::Width() const
{
    return width() * TwipsPerPixelX(this);
}
double TwipLabel::Height() const
{
    return height() * TwipsPerPixelY(this);
}

void TwipLabel::Move(double left, double top)
{
    m_left = left;
    m_top = top;
    move(static_cast<int>(std::floor(left / TwipsPerPixelX(this))),
         static_cast<int>(std::floor(top / TwipsPerPixelY(this))));
}

void TwipLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Not QLabel's painting: styles etch or grey the text of a disabled label,
    // and a disabled control must look like an enabled one.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    painter.drawText(contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                     text());
}

void TwipLabel::autoSize()
{
    resize(sizeHint());
}

} // namespace tk
