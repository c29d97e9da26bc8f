#pragma once

#include "oletypes.h"
#include "toolkit_export.h"

#include <QLabel>

namespace tk {

class ElementInput;

// A label that sizes itself to its text: one line, centred, on a transparent
// background. Place in twips within its parent; its size in twips follows the
// text and font (pixel size times twips per pixel). Pixel position =
// floor(twips / twips per pixel). The text looks the same whether or not the
// label (or the control it belongs to) is enabled.
//
// "&" marks the character after it as the access key: it is shown
// underlined and the "&" is not shown; "&&" shows one "&".
class TOOLKIT_EXPORT TwipLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TwipLabel(QWidget *parent = nullptr);
    ~TwipLabel() override;
    Q_DISABLE_COPY_MOVE(TwipLabel)

    // The caption as set, access-key marks included; text() is what is shown.
    QString Caption() const { return m_caption; }
    // Sets the text and resizes; emits Change on every set, also when the
    // text is the same, so a control's steps for its caption always run.
    void SetCaption(const QString &caption);

    OleColor ForeColor() const { return m_foreColor; }
    void SetForeColor(OleColor colour);

    FontDesc Font() const { return m_font; }
    // Sets the font and resizes; does not emit Change.
    void SetFont(const FontDesc &font);

    // Twips.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const;
    double Height() const;
    void Move(double left, double top);

    // Mouse notifications of the label.
    ElementInput *input() const { return m_input; }

signals:
    // The caption text changed.
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Q_DECL_HIDDEN void autoSize();

    QString m_caption;
    double m_left = 0;
    double m_top = 0;
    OleColor m_foreColor = static_cast<OleColor>(0x80000008u);
    FontDesc m_font;
    ElementInput *m_input;
};

// The text a caption shows: each "&" that marks an access key dropped, "&&"
// as one "&". A last lone "&" is dropped too.
TOOLKIT_EXPORT QString ShownCaption(const QString &caption);
// The access key a caption marks: the character after its first lone "&",
// or an empty text when it has none.
TOOLKIT_EXPORT QString AccessKeyOf(const QString &caption);

} // namespace tk
