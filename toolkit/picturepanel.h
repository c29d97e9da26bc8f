#pragma once

#include "oletypes.h"
#include "toolkit_export.h"

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

namespace tk {

class ElementInput;

// A picture box: a child window with retained drawing. Everything drawn on it
// goes into a persistent backing image, which paintEvent only copies to the
// screen, so the drawing survives being covered and is never redrawn by the
// owner in answer to a repaint. It has no border, so its inner (scale) size
// equals its outer size.
//
// Place, size and drawing coordinates are in twips. A twip coordinate maps to
// the device pixel that contains it: pixel = floor(twips / twips per pixel),
// and the panel's pixel size is its twip size mapped the same way. So at 15
// twips per pixel the twip rows 0-14 share device row 0, and a line 1 or 10
// twips inside an edge lands on the edge's own pixels.
//
// The backing image is kept at logical pixels; on a high-density screen it is
// scaled up without smoothing when shown.
class TOOLKIT_EXPORT PicturePanel : public QWidget
{
    Q_OBJECT
public:
    explicit PicturePanel(QWidget *parent = nullptr);
    ~PicturePanel() override;
    Q_DISABLE_COPY_MOVE(PicturePanel)

    // Place and size within the parent, in twips.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    // Negative sizes count as 0.
    void Move(double left, double top, double width, double height);
    void SetLeft(double left) { Move(left, m_top, m_width, m_height); }
    void SetTop(double top) { Move(m_left, top, m_width, m_height); }
    void SetWidth(double width) { Move(m_left, m_top, width, m_height); }

    // The drawing area in twips (equal to the size: no border).
    double ScaleWidth() const { return m_width; }
    double ScaleHeight() const { return m_height; }

    // Background colour (system colours allowed); a grown backing image is
    // filled with it.
    OleColor BackColor() const { return m_backColor; }
    void SetBackColor(OleColor colour);

    // A solid line one device pixel wide, without antialiasing, from (x1, y1)
    // up to but not including (x2, y2); a line whose ends share a pixel sets
    // that pixel. Twips; parts outside the panel are dropped.
    void Line(double x1, double y1, double x2, double y2, OleColor colour);
    // The outline of the rectangle with corners (x1, y1) and (x2, y2), both
    // corners included, not filled. Twips.
    void Box(double x1, double y1, double x2, double y2, OleColor colour);
    // Fills the backing image with the background colour.
    void Cls();

    // A horizontal line on one device row, as RowLinesOf gives it.
    struct PixelRowLine
    {
        int y; // device row
        OleColor colour;
    };
    // Where horizontal lines at the twip rows 0, 1, 2, ... land (a row without
    // a colour has no line): each device row they touch, from the top, with
    // the colour of the last line that falls on it. Depends only on the rows
    // and the panel's twips per pixel.
    std::vector<PixelRowLine>
    RowLinesOf(const std::vector<std::optional<OleColor>> &twipRows) const;
    // Draws RowLinesOf's lines from x1 to x2 (twips): the same pixels as Line
    // from (x1, y) to (x2, y) for every twip row in order, but each device row
    // is written once.
    void DrawRowLines(const std::vector<PixelRowLine> &lines, double x1, double x2);

    // While one lives, drawing on the panel asks for no repaint of its own;
    // the last one to go asks for one repaint if anything was drawn.
    class OneUpdate
    {
    public:
        explicit OneUpdate(PicturePanel &panel) : m_panel(panel) { ++m_panel.m_batchDepth; }
        ~OneUpdate() { m_panel.endBatch(); }
        Q_DISABLE_COPY_MOVE(OneUpdate)

    private:
        PicturePanel &m_panel;
    };

    // The retained drawing, at the panel's pixel size.
    const QImage &image() const { return m_image; }

    // Pixel that a twip coordinate falls on.
    int PixelX(double twipsX) const;
    int PixelY(double twipsY) const;

    // Mouse and key notifications of the panel.
    ElementInput *input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Q_DECL_HIDDEN void setPixel(int x, int y, QRgb rgb);
    // Sets pixels from..to of device row y, both included, clipped to the image.
    Q_DECL_HIDDEN void fillRow(int y, int from, int to, QRgb rgb);
    // Sets pixels from..to of device column x, both included, clipped to the image.
    Q_DECL_HIDDEN void fillColumn(int x, int from, int to, QRgb rgb);
    // The device columns a horizontal line from x1 to x2 covers (twips).
    Q_DECL_HIDDEN std::pair<int, int> rowSpan(double x1, double x2) const;
    Q_DECL_HIDDEN void applyGeometry();
    Q_DECL_HIDDEN void drawn();
    void endBatch();

    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
    OleColor m_backColor = static_cast<OleColor>(0x80000005u);
    QImage m_image;
    ElementInput *m_input;
    int m_batchDepth = 0;
    bool m_drawnInBatch = false;
};

} // namespace tk
