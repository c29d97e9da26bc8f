/*
 * Draws lines and boxes given in twips into a retained image and lets paintEvent copy that image
 * to the widget. Drawing calls turn twips into pixels, write through clipping helpers and report
 * to drawn(), which asks for a repaint at once or, while a OneUpdate lives, leaves that to
 * endBatch. Place and size changes go through applyGeometry, which replaces the image when its
 * pixel size changes. A panel without width or height has a null image, on which nothing is drawn.
 */
#include "picturepanel.h"

#include "elementinput.h"
#include "usercontrol.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tk {

namespace {
// Sets n pixels from p on. Written out eight at a time, so that the compiler
// stores them through vector registers even where it vectorises no loops.
void fillPixels(QRgb *p, int n, QRgb rgb)
{
    for (; n >= 8; n -= 8, p += 8) {
        p[0] = rgb;
        p[1] = rgb;
        p[2] = rgb;
        p[3] = rgb;
        p[4] = rgb;
        p[5] = rgb;
        p[6] = rgb;
        p[7] = rgb;
    }
    for (; n > 0; --n)
        *p++ = rgb;
}
} // namespace

PicturePanel::PicturePanel(QWidget *parent) : QWidget(parent), m_input(new ElementInput(this))
{
    // Qt then does not erase the widget before painting; paintEvent covers the whole area with the
    // image, which has the widget's pixel size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    applyGeometry();
}

PicturePanel::~PicturePanel() = default;

int PicturePanel::PixelX(double twipsX) const
{
    return PixelOfTwips(twipsX, TwipsPerPixelX(this));
}
int PicturePanel::PixelY(double twipsY) const
{
    return PixelOfTwips(twipsY, TwipsPerPixelY(this));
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
    // A move that leaves the pixel size alone keeps the image and needs no copy.
    if (m_image.width() == w && m_image.height() == h && !m_image.isNull())
        return;
    // The retained drawing keeps what fits; new area shows the background.
    QImage grown(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    grown.fill(ToQColor(m_backColor));
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    // The new image is at least 1 by 1 pixel so that it can be filled and painted on. An empty
    // panel then drops it together with the old drawing, so growing again starts from plain
    // background.
    m_image = (w == 0 || h == 0) ? QImage() : grown;
    update();
}

void PicturePanel::SetBackColor(OleColor colour)
{
    // Pixels already in the image keep the old background until Cls; only area added later takes
    // the new one.
    m_backColor = colour;
}

void PicturePanel::Cls()
{
    if (!m_image.isNull())
        m_image.fill(ToQColor(m_backColor));
    drawn();
}

void PicturePanel::drawn()
{
    if (m_batchDepth > 0)
        m_drawnInBatch = true;
    else
        update();
}

void PicturePanel::endBatch()
{
    // Nested batches count: with two alive, the inner one takes the depth from 2 to 1 and returns,
    // leaving m_drawnInBatch set for the outer one.
    if (--m_batchDepth > 0 || !m_drawnInBatch)
        return;
    m_drawnInBatch = false;
    update();
}

void PicturePanel::setPixel(int x, int y, QRgb rgb)
{
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        m_image.setPixel(x, y, rgb);
}

void PicturePanel::fillRow(int y, int from, int to, QRgb rgb)
{
    if (y < 0 || y >= m_image.height())
        return;
    from = std::max(from, 0);
    to = std::min(to, m_image.width() - 1);
    if (from > to)
        return;
    // The cast relies on Format_RGB32, chosen in applyGeometry, which holds each pixel as one
    // 32-bit QRgb.
    fillPixels(reinterpret_cast<QRgb *>(m_image.scanLine(y)) + from, to - from + 1, rgb);
}

void PicturePanel::fillColumn(int x, int from, int to, QRgb rgb)
{
    if (x < 0 || x >= m_image.width())
        return;
    from = std::max(from, 0);
    to = std::min(to, m_image.height() - 1);
    if (from > to)
        return;
    // One detach for the whole column.
    uchar *const bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    for (int y = from; y <= to; ++y)
        reinterpret_cast<QRgb *>(bits + y * bytesPerLine)[x] = rgb;
}

std::pair<int, int> PicturePanel::rowSpan(double x1, double x2) const
{
    const double tpp = TwipsPerPixelX(this);
    const int x = PixelOfTwips(x1, tpp);
    const int xe = PixelOfTwips(x2, tpp);
    // The end pixel is left out, unless it is also the start.
    if (x == xe)
        return {x, x};
    // The span is in ascending order and not yet clipped. At 15 twips per pixel, 0 to 60 means
    // pixels 0 to 4 and gives 0..3; 60 to 0 gives 1..4, since the end left out is now pixel 0.
    return x < xe ? std::pair{x, xe - 1} : std::pair{xe + 1, x};
}

void PicturePanel::Line(double x1, double y1, double x2, double y2, OleColor colour)
{
    if (m_image.isNull())
        return;
    const QRgb rgb = ToQRgb(colour);
    const double tpx = TwipsPerPixelX(this);
    const double tpy = TwipsPerPixelY(this);
    int x = PixelOfTwips(x1, tpx);
    int y = PixelOfTwips(y1, tpy);
    const int xe = PixelOfTwips(x2, tpx);
    const int ye = PixelOfTwips(y2, tpy);
    // This may precede the writing of pixels, because update() only schedules a paint event that
    // is handled after this method has returned.
    drawn();
    // Lines along a row or a column, the face's own, go straight into the
    // scan lines; they set the same pixels as the general case below.
    if (y == ye) {
        const auto [from, to] = rowSpan(x1, x2);
        fillRow(y, from, to, rgb);
        return;
    }
    if (x == xe) {
        // The end pixel is left out, as along a row.
        fillColumn(x, y < ye ? y : ye + 1, y < ye ? ye - 1 : y, rgb);
        return;
    }
    // Bresenham, stopping before the end pixel.
    const int dx = std::abs(xe - x);
    const int dy = -std::abs(ye - y);
    const int sx = x < xe ? 1 : -1;
    const int sy = y < ye ? 1 : -1;
    // dx is positive and dy negative, and err decides which axis steps next. From (0,0) to (3,1)
    // err starts at 3 - 1 = 2 and the pixels set are (0,0), (1,0) and (2,1). The walk also passes
    // through points outside the image, where setPixel drops them.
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
}

void PicturePanel::Box(double x1, double y1, double x2, double y2, OleColor colour)
{
    if (m_image.isNull())
        return;
    const QRgb rgb = ToQRgb(colour);
    const double tpx = TwipsPerPixelX(this);
    const double tpy = TwipsPerPixelY(this);
    // The corners may come in any order. Unlike Line, the spans here include both ends, so the
    // four sides meet at the corners.
    const int left = std::min(PixelOfTwips(x1, tpx), PixelOfTwips(x2, tpx));
    const int right = std::max(PixelOfTwips(x1, tpx), PixelOfTwips(x2, tpx));
    const int top = std::min(PixelOfTwips(y1, tpy), PixelOfTwips(y2, tpy));
    const int bottom = std::max(PixelOfTwips(y1, tpy), PixelOfTwips(y2, tpy));
    drawn();
    fillRow(top, left, right, rgb);
    fillRow(bottom, left, right, rgb);
    fillColumn(left, top, bottom, rgb);
    fillColumn(right, top, bottom, rgb);
}

std::vector<PicturePanel::PixelRowLine>
PicturePanel::RowLinesOf(const std::vector<std::optional<OleColor>> &twipRows) const
{
    const double tpp = TwipsPerPixelY(this);
    std::vector<PixelRowLine> lines;
    for (std::size_t t = 0; t < twipRows.size(); ++t) {
        if (!twipRows[t])
            continue;
        const int y = PixelOfTwips(static_cast<double>(t), tpp);
        // Twip rows are visited in ascending order, so rows sharing a device row are neighbours
        // and comparing with the last line is enough. At 15 twips per pixel, colours at twip rows
        // 1 and 10 both fall on device row 0, and the one from row 10 stays.
        if (!lines.empty() && lines.back().y == y)
            lines.back().colour = *twipRows[t];
        else
            lines.push_back({y, *twipRows[t]});
    }
    return lines;
}

void PicturePanel::DrawRowLines(const std::vector<PixelRowLine> &lines, double x1, double x2)
{
    if (m_image.isNull())
        return;
    drawn();
    // The column span is the same for all lines, so it is computed and clipped once; only the row
    // is checked per line.
    auto [from, to] = rowSpan(x1, x2);
    from = std::max(from, 0);
    to = std::min(to, m_image.width() - 1);
    if (from > to)
        return;
    // One detach for all rows.
    uchar *const bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    for (const PixelRowLine &line : lines) {
        if (line.y < 0 || line.y >= m_image.height())
            continue;
        fillPixels(reinterpret_cast<QRgb *>(bits + line.y * bytesPerLine) + from, to - from + 1,
                   ToQRgb(line.colour));
    }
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
