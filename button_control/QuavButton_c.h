#pragma once

#include "QuavFace.h"
#include "oletypes.h"
#include "usercontrol.h"

#include <QVariantList>
#include <memory>

class QTimer;

namespace tk {
class ImageElement;
class PicturePanel;
class TwipLabel;
} // namespace tk

// The gradient push button: a square icon panel on the left and a caption
// panel on the right, both painted with a vertical gradient and a raised edge
// in one of sixteen colour presets. All places and sizes are twips; the hover
// test works in pixels.
//
// Property sets do not skip unchanged values: every set runs all its steps
// (repaint, caption colour, change notification), as hosts rely on.
class QuavButton_c : public tk::UserControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(tk::FontDesc Font READ Font WRITE SetFont)
    Q_PROPERTY(int Appearance READ Appearance WRITE SetAppearance)
    Q_PROPERTY(tk::Picture ButtonIcon READ ButtonIcon WRITE SetButtonIcon)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int BackColorTop READ BackColorTop WRITE SetBackColorTop)
    Q_PROPERTY(int BackColorBottom READ BackColorBottom WRITE SetBackColorBottom)
    Q_PROPERTY(int BorderColorTop READ BorderColorTop WRITE SetBorderColorTop)
    Q_PROPERTY(int BorderColorBottom READ BorderColorBottom WRITE SetBorderColorBottom)

public:
    explicit QuavButton_c(QWidget *parent = nullptr);
    ~QuavButton_c() override;
    Q_DISABLE_COPY_MOVE(QuavButton_c)

    // Repaints the control from its retained drawing: no layout, no new gradient.
    Q_INVOKABLE void Refresh();

    QString Caption() const { return m.Caption; }
    // Stores the caption and shows it; the caption is re-centred. "&x" shows
    // x underlined and makes x the button's access key; "&&" shows one "&".
    void SetCaption(const QString &caption);

    tk::OleColor ForeColor() const { return m.ForeColor; }
    // Caption colour; the face is not repainted.
    void SetForeColor(tk::OleColor colour);

    tk::FontDesc Font() const { return m.Font; }
    void SetFont(const tk::FontDesc &font);

    qint32 Appearance() const { return m.Appearance; }
    // Any number is stored; 0-15 select a preset, others keep the last one's
    // colours. The caption colour is reset to the preset's.
    void SetAppearance(qint32 appearance);

    // The icon shown centred in the icon panel; an empty picture removes it.
    tk::Picture ButtonIcon() const;
    void SetButtonIcon(const tk::Picture &picture);

    // A disabled button takes no mouse or key input and looks the same.
    bool Enabled() const { return m.Enabled != 0; }
    void SetEnabled(bool enabled);

    // The four colours of the Custom preset (&H00BBGGRR).
    tk::OleColor BackColorTop() const { return m.BackColorTop; }
    void SetBackColorTop(tk::OleColor colour);
    tk::OleColor BackColorBottom() const { return m.BackColorBottom; }
    void SetBackColorBottom(tk::OleColor colour);
    tk::OleColor BorderColorTop() const { return m.BorderColorTop; }
    void SetBorderColorTop(tk::OleColor colour);
    tk::OleColor BorderColorBottom() const { return m.BorderColorBottom; }
    void SetBorderColorBottom(tk::OleColor colour);

    // Life-cycle hooks.
    void Initialize() override;
    void InitProperties() override;
    void ReadProperties(const tk::PropertyBag &bag) override;
    void WriteProperties(tk::PropertyBag &bag) const override;

    // The working state and the constituent parts, for inspection.
    const fadewell::QuavButtonState &state() const { return m; }
    const tk::PicturePanel *pic1() const { return Pic1; }
    const tk::PicturePanel *pic2() const { return Pic2; }
    const tk::ImageElement *image1() const { return Image1; }
    const tk::ImageElement *image2() const { return Image2; }
    const tk::TwipLabel *label1() const { return Label1; }
    const QTimer *timer1() const { return Timer1; }

protected:
    void ResizeNotify() override;
    // The caption's access key (Alt and the letter after "&"): raises Click.
    void AccessKeyPress(qint16 keyAscii) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Colours of the preset, then gradient and raised frame on both panels.
    void PaintFace();
    // Places panels, caption and icon for the current size, then PaintFace.
    void LayoutFace();
    // Sunken frame on the caption panel; caption and Image1 shift.
    void ShowPressed();
    // Undoes the shift and lays out again.
    void ShowReleased();
    // Raises the event of that name, if any (see fadewell::FireEventRule).
    void FireEvent(const QString &name, const QVariantList &args = {});

    // The control's own mouse handling, positions in pixels relative to it.
    // The arguments of MouseDown, MouseUp and MouseMove for a position in pixels.
    QVariantList mouseArgs(qint16 button, qint16 shift, int x, int y) const;
    // The control's pixel hit test; its edges count as inside.
    bool insideControl(int x, int y) const;
    void controlMouseDown(qint16 button, qint16 shift, int x, int y);
    void controlMouseUp(qint16 button, qint16 shift, int x, int y);
    void controlMouseMove(qint16 button, qint16 shift, int x, int y);
    // Mouse notifications of the caption panel and its elements, twips
    // relative to the element.
    QPoint toControlPixels(const QObject *element, double x, double y) const;
    void hoverTick();

    void paintPanel(tk::PicturePanel *panel);

    tk::PicturePanel *Pic2;
    tk::ImageElement *Image2;
    QTimer *Timer1;
    tk::PicturePanel *Pic1;
    tk::ImageElement *Image1;
    tk::TwipLabel *Label1;

    fadewell::QuavButtonState m;

    // The gradient rows painted so far, per input and density; see paintPanel.
    struct PaintedRows;
    std::unique_ptr<PaintedRows> m_paintedRows;
    // The face's benchmark times PaintFace on its own.
    friend class bench_paintface;
    // A screen reader's press raises Click through FireEvent.
    friend class QuavButtonAccessible;
};
