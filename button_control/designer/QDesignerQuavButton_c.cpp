#include "QDesignerQuavButton_c.h"

#include "oletypes.h"
#include "usercontrol.h"

#include <QApplication>
#include <QResizeEvent>
#include <cmath>

namespace {

// The smallest extent in twips that still covers pixels.
int twipsCovering(int pixels, double twipsPerPixel)
{
    return pixels <= 0 ? 0 : static_cast<int>(std::ceil(pixels * twipsPerPixel));
}

} // namespace

int QDesignerQuavButton_c::pixelsOf(int twips, double twipsPerPixel)
{
    return twips <= 0 ? 0 : static_cast<int>(std::floor(twips / twipsPerPixel));
}

QDesignerQuavButton_c::QDesignerQuavButton_c(QWidget *parent)
    : QuavButton_c(parent), m_site(std::make_unique<tk::ControlSite>())
{
    m_site->AmbientUserMode = false;
    m_site->AmbientFont = tk::FontDesc::fromQFont(parent ? parent->font() : QApplication::font());
    m_site->attach(this);
    Initialize();
    InitProperties();
}

// The site goes before the control; it detaches itself.
QDesignerQuavButton_c::~QDesignerQuavButton_c() = default;

QColor QDesignerQuavButton_c::designerForeColor() const
{
    return tk::ToQColor(ForeColor());
}

void QDesignerQuavButton_c::setDesignerForeColor(const QColor &colour)
{
    SetForeColor(tk::FromQColor(colour));
}

QFont QDesignerQuavButton_c::designerFont() const
{
    return Font().toQFont();
}

void QDesignerQuavButton_c::setDesignerFont(const QFont &font)
{
    // The character set has no place in a QFont: keep the one the font had.
    SetFont(tk::FontDesc::fromQFont(font, Font().charset));
}

QPixmap QDesignerQuavButton_c::designerButtonIcon() const
{
    return QPixmap::fromImage(ButtonIcon().image());
}

void QDesignerQuavButton_c::setDesignerButtonIcon(const QPixmap &pixmap)
{
    SetButtonIcon(tk::Picture::fromImage(pixmap.toImage()));
}

QColor QDesignerQuavButton_c::designerBackColorTop() const
{
    return tk::ToQColor(BackColorTop());
}

void QDesignerQuavButton_c::setDesignerBackColorTop(const QColor &colour)
{
    SetBackColorTop(tk::FromQColor(colour));
}

QColor QDesignerQuavButton_c::designerBackColorBottom() const
{
    return tk::ToQColor(BackColorBottom());
}

void QDesignerQuavButton_c::setDesignerBackColorBottom(const QColor &colour)
{
    SetBackColorBottom(tk::FromQColor(colour));
}

QColor QDesignerQuavButton_c::designerBorderColorTop() const
{
    return tk::ToQColor(BorderColorTop());
}

void QDesignerQuavButton_c::setDesignerBorderColorTop(const QColor &colour)
{
    SetBorderColorTop(tk::FromQColor(colour));
}

QColor QDesignerQuavButton_c::designerBorderColorBottom() const
{
    return tk::ToQColor(BorderColorBottom());
}

void QDesignerQuavButton_c::setDesignerBorderColorBottom(const QColor &colour)
{
    SetBorderColorBottom(tk::FromQColor(colour));
}

void QDesignerQuavButton_c::resizeEvent(QResizeEvent *event)
{
    QuavButton_c::resizeEvent(event);
    const QSize pixels = event->size();
    // A resize that the extent itself caused covers the same pixels: leave it.
    if (QSize(pixelsOf(Width(), TwipsPerPixelX()), pixelsOf(Height(), TwipsPerPixelY())) == pixels)
        return;
    // The widget stays where Designer put it; only the extent follows.
    SetExtent(twipsCovering(pixels.width(), TwipsPerPixelX()),
              twipsCovering(pixels.height(), TwipsPerPixelY()));
}
