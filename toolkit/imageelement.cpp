/*
 * Shows a picture at its natural pixel size in a label whose place and size are kept in twips.
 * SetPicture and both Move overloads update the twip fields and end in applyGeometry, which
 * derives the widget's pixel rectangle from them; the twip values are the source, and pixel
 * geometry is never read back into them.
 */
#include "imageelement.h"

#include "elementinput.h"
#include "usercontrol.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace tk {

ImageElement::ImageElement(QWidget *parent) : QLabel(parent), m_input(new ElementInput(this))
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    applyGeometry();
}

ImageElement::~ImageElement() = default;

void ImageElement::SetPicture(const tk::Picture &picture)
{
    m_picture = picture;
    const QImage image = picture.image();
    if (image.isNull()) {
        clear();
    } else {
        setPixmap(QPixmap::fromImage(image));
        // At 15 twips per pixel a 16-pixel-wide image gives 240 twips, which applyGeometry turns
        // back into 16 pixels.
        m_width = image.width() * TwipsPerPixelX(this);
        m_height = image.height() * TwipsPerPixelY(this);
    }
    applyGeometry();
}

void ImageElement::Move(double left, double top)
{
    Move(left, top, m_width, m_height);
}

void ImageElement::Move(double left, double top, double width, double height)
{
    m_left = left;
    m_top = top;
    m_width = std::max(0.0, width);
    m_height = std::max(0.0, height);
    applyGeometry();
}

void ImageElement::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Not QLabel's painting: that greys the picture of a disabled label, and a
    // disabled control must look like an enabled one.
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown);
}

void ImageElement::applyGeometry()
{
    setGeometry(PixelRect(m_left, m_top, m_width, m_height, this));
}

} // namespace tk
