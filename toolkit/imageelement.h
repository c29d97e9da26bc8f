#pragma once

#include "oletypes.h"
#include "toolkit_export.h"

#include <QLabel>

namespace tk {

class ElementInput;

// An image without a frame that shows its picture at the picture's natural
// size (one image pixel per logical pixel). Place and size in twips; setting a
// picture sizes the element to it, clearing the picture keeps the size.
// Pixel position = floor(twips / twips per pixel). The picture looks the same
// whether or not the element (or the control it belongs to) is enabled.
class TOOLKIT_EXPORT ImageElement : public QLabel
{
    Q_OBJECT
public:
    explicit ImageElement(QWidget *parent = nullptr);
    ~ImageElement() override;
    Q_DISABLE_COPY_MOVE(ImageElement)

    tk::Picture Picture() const { return m_picture; }
    // A picture that does not decode shows nothing but is kept as given.
    void SetPicture(const tk::Picture &picture);

    // Twips.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);

    // Mouse notifications of the image.
    ElementInput *input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Q_DECL_HIDDEN void applyGeometry();

    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
    tk::Picture m_picture;
    ElementInput *m_input;
};

} // namespace tk
