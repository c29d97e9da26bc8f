/*
 * Draws a one-line caption and keeps the widget as large as its text. The caption is held twice:
 * m_caption with its marks, for painting, and QLabel's text without them, for measuring. Caption
 * and font changes both end in autoSize; the position is stored in twips, while the size is
 * derived from pixels.
 */
#include "twiplabel.h"

#include "elementinput.h"
#include "usercontrol.h"

#include <QPainter>
#include <QStyle>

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
    // Pushes the member defaults into the palette and the widget font, so both agree with the
    // getters from the start.
    SetForeColor(m_foreColor);
    SetFont(m_font);
}

TwipLabel::~TwipLabel() = default;

QString ShownCaption(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the mark and takes the next character as it is: "&Save && E&xit" gives "Save &
        // Exit".
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        shown.append(caption[i]);
    }
    return shown;
}

QString AccessKeyOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption.mid(i + 1, 1);
        // Steps over the second "&" of a pair, so "a&&b&c" yields "c", not "b".
        ++i;
    }
    return {};
}

void TwipLabel::SetCaption(const QString &caption)
{
    m_caption = caption;
    // QLabel keeps the shown text, so that its size hint measures what is drawn.
    setText(ShownCaption(caption));
    autoSize();
    // Emitted last, so that handlers see the new text and size.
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
    // Kept unrounded: at 15 twips per pixel, 100 lands on pixel 6, yet Left still returns 100.
    m_left = left;
    m_top = top;
    move(PixelX(left, this), PixelY(top, this));
}

void TwipLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Not QLabel's painting: styles etch or grey the text of a disabled label,
    // and a disabled control must look like an enabled one.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    // Draws m_caption, not text(), because TextShowMnemonic needs the marks to underline the
    // access key.
    painter.drawText(contentsRect(),
                     int(QStyle::visualAlignment(layoutDirection(), alignment())) |
                         Qt::TextShowMnemonic,
                     m_caption);
}

void TwipLabel::autoSize()
{
    resize(sizeHint());
}

} // namespace tk
