#pragma once

#include "QuavPresets.h"
#include "fadewell_export.h"
#include "oletypes.h"
#include "usercontrol.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QVariantList>
#include <memory>

class QTimer;

namespace tk {
class ControlSite;
class ImageElement;
class PicturePanel;
class TwipLabel;
} // namespace tk

namespace fadewell {
struct QuavButtonState;
class QuavButtonParts;
} // namespace fadewell

// The gradient push button: a square icon panel on the left and a caption
// panel on the right, both painted with a vertical gradient and a raised edge
// in one of sixteen colour presets. All places and sizes are twips; the hover
// test works in pixels.
//
// Code and forms create it with new QuavButton_c(parent): a working button
// with the properties of a newly placed instance, sized in pixels like any
// widget. Its properties take Qt's types (the setters uic writes); the
// capitalised accessors take the automation types (colours as &H00BBGGRR,
// where system colours keep their meaning). Its events are also signals.
//
// Property sets do not skip unchanged values: every set runs all its steps
// (repaint, caption colour, change notification), as hosts rely on.
// AppearanceConst has one enumerator per row of the preset table.
#define FADEWELL_ENUMERATOR(name, value, ...) name = value,
class FADEWELL_EXPORT QuavButton_c : public tk::UserControl
{
    Q_OBJECT
    // In the order of a saved instance, which forms keep: the preset goes
    // first, so a caption colour chosen after it survives a reload.
    Q_PROPERTY(AppearanceConst Appearance READ appearance WRITE setAppearance)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QFont Font READ captionFont WRITE setFont)
    Q_PROPERTY(QPixmap ButtonIcon READ buttonIcon WRITE setButtonIcon)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QColor BackColorTop READ backColorTop WRITE setBackColorTop)
    Q_PROPERTY(QColor BackColorBottom READ backColorBottom WRITE setBackColorBottom)
    Q_PROPERTY(QColor BorderColorTop READ borderColorTop WRITE setBorderColorTop)
    Q_PROPERTY(QColor BorderColorBottom READ borderColorBottom WRITE setBorderColorBottom)

    // Late binding by dispatch identifier reaches these members in their
    // automation types; forms never show them.
    Q_PROPERTY(int oleForeColor READ ForeColor WRITE SetForeColor DESIGNABLE false)
    Q_PROPERTY(tk::FontDesc oleFont READ Font WRITE SetFont DESIGNABLE false)
    Q_PROPERTY(int oleAppearance READ Appearance WRITE SetAppearance DESIGNABLE false)
    Q_PROPERTY(tk::Picture oleButtonIcon READ ButtonIcon WRITE SetButtonIcon DESIGNABLE false)
    Q_PROPERTY(int oleBackColorTop READ BackColorTop WRITE SetBackColorTop DESIGNABLE false)
    Q_PROPERTY(
        int oleBackColorBottom READ BackColorBottom WRITE SetBackColorBottom DESIGNABLE false)
    Q_PROPERTY(int oleBorderColorTop READ BorderColorTop WRITE SetBorderColorTop DESIGNABLE false)
    Q_PROPERTY(
        int oleBorderColorBottom READ BorderColorBottom WRITE SetBorderColorBottom DESIGNABLE false)
    Q_CLASSINFO("dispatch:ForeColor", "oleForeColor")
    Q_CLASSINFO("dispatch:Font", "oleFont")
    Q_CLASSINFO("dispatch:Appearance", "oleAppearance")
    Q_CLASSINFO("dispatch:ButtonIcon", "oleButtonIcon")
    Q_CLASSINFO("dispatch:BackColorTop", "oleBackColorTop")
    Q_CLASSINFO("dispatch:BackColorBottom", "oleBackColorBottom")
    Q_CLASSINFO("dispatch:BorderColorTop", "oleBorderColorTop")
    Q_CLASSINFO("dispatch:BorderColorBottom", "oleBorderColorBottom")

public:
    // The sixteen colour presets, by the names and values of the preset
    // table; Appearance holds one of them or any other number, which selects
    // nothing.
    enum AppearanceConst : qint32
    {
        FADEWELL_PRESETS(FADEWELL_ENUMERATOR, FADEWELL_ENUMERATOR)
    };
    Q_ENUM(AppearanceConst)

    // Chooses the bare constructor, for a host that brings its own site.
    struct Hosted
    {
        explicit Hosted() = default;
    };

    // A working button on its own: a site of its own (the parent's font as
    // the ambient font, running), then Initialize and InitProperties. Its
    // pixel size, however set, becomes its extent.
    explicit QuavButton_c(QWidget *parent = nullptr);
    // A bare button for a host: no site, no hook run yet. The host attaches
    // its site and runs Initialize, then InitProperties or ReadProperties.
    explicit QuavButton_c(Hosted, QWidget *parent = nullptr);
    ~QuavButton_c() override;
    Q_DISABLE_COPY_MOVE(QuavButton_c)

    // Repaints the control from its retained drawing: no layout, no new gradient.
    Q_INVOKABLE void Refresh();

    QString Caption() const;
    // Stores the caption and shows it; the caption is re-centred. "&x" shows
    // x underlined and makes x the button's access key; "&&" shows one "&".
    void SetCaption(const QString &caption);

    tk::OleColor ForeColor() const;
    // Caption colour; the face is not repainted.
    void SetForeColor(tk::OleColor colour);

    tk::FontDesc Font() const;
    void SetFont(const tk::FontDesc &font);

    qint32 Appearance() const;
    // Any number is stored; 0-15 select a preset, others keep the last one's
    // colours. The caption colour is reset to the preset's.
    void SetAppearance(qint32 appearance);

    // The icon shown centred in the icon panel; an empty picture removes it.
    tk::Picture ButtonIcon() const;
    void SetButtonIcon(const tk::Picture &picture);

    // A disabled button takes no mouse or key input and looks the same.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // The four colours of the Custom preset (&H00BBGGRR).
    tk::OleColor BackColorTop() const;
    void SetBackColorTop(tk::OleColor colour);
    tk::OleColor BackColorBottom() const;
    void SetBackColorBottom(tk::OleColor colour);
    tk::OleColor BorderColorTop() const;
    void SetBorderColorTop(tk::OleColor colour);
    tk::OleColor BorderColorBottom() const;
    void SetBorderColorBottom(tk::OleColor colour);

    // The same properties in Qt's types, as forms set them. Each runs the set
    // above. A colour reads back as the colour drawn (a system colour as the
    // palette's); the font keeps the character set it had; an empty pixmap
    // is no icon.
    void setCaption(const QString &caption) { SetCaption(caption); }
    QColor foreColor() const;
    void setForeColor(const QColor &colour);
    QFont captionFont() const;
    // Also the widget's font, as the caption's font always is.
    void setFont(const QFont &font);
    AppearanceConst appearance() const { return AppearanceConst(Appearance()); }
    void setAppearance(AppearanceConst appearance) { SetAppearance(appearance); }
    QPixmap buttonIcon() const;
    void setButtonIcon(const QPixmap &pixmap);
    // Also the widget's enabled state.
    void setEnabled(bool enabled) { SetEnabled(enabled); }
    QColor backColorTop() const;
    void setBackColorTop(const QColor &colour);
    QColor backColorBottom() const;
    void setBackColorBottom(const QColor &colour);
    QColor borderColorTop() const;
    void setBorderColorTop(const QColor &colour);
    QColor borderColorBottom() const;
    void setBorderColorBottom(const QColor &colour);

    // The pixel size of a new instance's extent.
    QSize sizeHint() const override;

    // Life-cycle hooks.
    void Initialize() override;
    void InitProperties() override;
    void ReadProperties(const tk::PropertyBag &bag) override;
    void WriteProperties(tk::PropertyBag &bag) const override;

signals:
    // The button's events, raised right after its host's site received them,
    // with copies of the same arguments (positions in twips from the control's
    // top-left corner). Resize is declared with the others; the button never
    // raises it.
    void Click();
    void Resize();
    void MouseIn();
    void MouseOut();
    void KeyDown(qint16 keyCode, qint16 shift);
    void KeyPress(qint16 keyAscii);
    void KeyUp(qint16 keyCode, qint16 shift);
    void MouseDown(qint16 button, qint16 shift, float x, float y);
    void MouseMove(qint16 button, qint16 shift, float x, float y);
    void MouseUp(qint16 button, qint16 shift, float x, float y);

protected:
    void ResizeNotify() override;
    // A button on its own follows its pixel size with its extent.
    void resizeEvent(QResizeEvent *event) override;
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
    // The signal of a raised event.
    void emitEvent(qint32 eventId, const QVariantList &args);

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

    std::unique_ptr<fadewell::QuavButtonState> m_state;
    fadewell::QuavButtonState &m;
    // The site of a button on its own; none when a host brings its site.
    std::unique_ptr<tk::ControlSite> m_ownSite;

    // The gradient rows painted so far, per input and density; see paintPanel.
    struct PaintedRows;
    std::unique_ptr<PaintedRows> m_paintedRows;
    // A screen reader's press raises Click through FireEvent.
    friend class QuavButtonAccessible;
    // The library's own code and its tests look at the state and the parts.
    friend class fadewell::QuavButtonParts;
};
#undef FADEWELL_ENUMERATOR
