#include "picturepanel.h"

#include "elementinput.h"
#include "usercontrol.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tk {

namespace {
int toPixel(double twips, double tpp)
{
    const double px = std::floor(twips / tpp);
    return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}
} // namespace

PicturePanel::PicturePanel(QWidget *parent) : QWidget(parent), m_input(new ElementInput(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    applyGeometry();
}

PicturePanel::~PicturePanel() = default;

int PicturePanel::PixelX(double twipsX) const
{
    return toPixel(twipsX, TwipsPerPixelX(this));
}
int PicturePanel::PixelY(double twipsY) const
{
    return toPixel(twipsY, TwipsPerPixelY(this));
}

void PicturePanel::Move(double left, double top, double width, double height)
{
    m_left = left;
    m_top = top;
    m_width = std::max(0.0, width);
    m_height = std::max(0.0, height);
    applyGeometry();
}

void PicturePanel::applyGeometry()
{
    const int w = std::max(0, PixelX(m_width));
    const int h = std::max(0, PixelY(m_height));
    setGeometry(PixelX(m_left), PixelY(m_top), w, h);
    if (m_image.width() == w && m_image.height() == h && !m_image.isNull())
        return;
    // The retained drawing keeps what fits; new area shows the background.
    QImage grown(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    grown.fill(ToQColor(m_backColor));
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    m_image = (w == 0 || h == 0) ? QImage() : grown;
    update();
}

void PicturePanel::SetBackColor(OleColor colour)
{
    m_backColor = colour;
}

void PicturePanel::Cls()
{
    if (!m_image.isNull())
        m_image.fill(ToQColor(m_backColor));
    update();
}

void PicturePanel::setPixel(int x, int y, QRgb rgb)
{
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        m_image.setPixel(x, y, rgb);
}

void PicturePanel::Line(double x1, double y1, double x2, double y2, OleColor colour)
{
    if (m_image.isNull())
        return;
    const QRgb rgb = ToQColor(colour).rgb();
    int x = PixelX(x1);
    int y = PixelY(y1);
    const int xe = PixelX(x2);
    const int ye = PixelY(y2);
    if (x == xe && y == ye) {
        setPixel(x, y, rgb);
        update();
        return;
    }
    // A face is painted one horizontal line per twip row, so those go
    // straight into the scan line.
    if (y == ye) {
        if (y < 0 || y >= m_image.height()) {
            update();
            return;
        }
        const int from = std::max(x < xe ? x : xe + 1, 0);
        const int to = std::min(x < xe ? xe - 1 : x, m_image.width() - 1);
        auto *row = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int i = from; i <= to; ++i)
            row[i] = rgb;
        update();
        return;
    }
    // Bresenham, stopping before the end pixel.
    const int dx = std::abs(xe - x);
    const int dy = -std::abs(ye - y);
    const int sx = x < xe ? 1 : -1;
    const int sy = y < ye ? 1 : -1;
    int err = dx + dy;
    while (x != xe || y != ye) {
        setPixel(x, y, rgb);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    update();
}

void PicturePanel::Box(double x1, double y1, double x2, double y2, OleColor colour)
{
    if (m_image.isNull())
        return;
    const QRgb rgb = ToQColor(colour).rgb();
    const int left = std::min(PixelX(x1), PixelX(x2));
    const int right = std::max(PixelX(x1), PixelX(x2));
    const int top = std::min(PixelY(y1), PixelY(y2));
    const int bottom = std::max(PixelY(y1), PixelY(y2));
    for (int x = std::max(left, 0); x <= std::min(right, m_image.width() - 1); ++x) {
        setPixel(x, top, rgb);
        setPixel(x, bottom, rgb);
    }
    for (int y = std::max(top, 0); y <= std::min(bottom, m_image.height() - 1); ++y) {
        setPixel(left, y, rgb);
        setPixel(right, y, rgb);
    }
    update();
}

void PicturePanel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_image.isNull())
        return;
    p.drawImage(QRect(0, 0, m_image.width(), m_image.height()), m_image);
}

} // namespace tk
