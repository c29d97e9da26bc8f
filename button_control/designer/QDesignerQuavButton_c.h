#pragma once

// QuavButton_c as Qt Designer places and edits it.
//
// The class name begins with "QDesigner" on purpose: Designer then files the
// properties under QuavButton_c, the class a form names. The properties
// declared here take the place of the control's own ones of the same name in
// Designer's property editor, with types it has editors for: the presets as
// an enumeration, colours, a font and a pixmap. Each one reads and writes the
// control's property, so every set runs all of its steps.

#include "QuavButton_c.h"
#include "QuavPresets.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <memory>

namespace tk {
class ControlSite;
}

class QDesignerQuavButton_c : public QuavButton_c
{
    Q_OBJECT
    Q_PROPERTY(AppearanceConst Appearance READ designerAppearance WRITE setDesignerAppearance)
    Q_PROPERTY(QColor ForeColor READ designerForeColor WRITE setDesignerForeColor)
    Q_PROPERTY(QFont Font READ designerFont WRITE setDesignerFont)
    Q_PROPERTY(QPixmap ButtonIcon READ designerButtonIcon WRITE setDesignerButtonIcon)
    Q_PROPERTY(QColor BackColorTop READ designerBackColorTop WRITE setDesignerBackColorTop)
    Q_PROPERTY(QColor BackColorBottom READ designerBackColorBottom WRITE setDesignerBackColorBottom)
    Q_PROPERTY(QColor BorderColorTop READ designerBorderColorTop WRITE setDesignerBorderColorTop)
    Q_PROPERTY(QColor BorderColorBottom READ designerBorderColorBottom WRITE
                   setDesignerBorderColorBottom)

public:
    // The sixteen presets, by the names and values of the control's own table.
    enum AppearanceConst : qint32
    {
        Flat = fadewell::Flat,
        Autumn = fadewell::Autumn,
        Spring = fadewell::Spring,
        Summer = fadewell::Summer,
        Winter = fadewell::Winter,
        Purple = fadewell::Purple,
        Pink = fadewell::Pink,
        Blue = fadewell::Blue,
        Yellow = fadewell::Yellow,
        Brown = fadewell::Brown,
        GrayOrang = fadewell::GrayOrang,
        NeonBlue = fadewell::NeonBlue,
        NeonGreen = fadewell::NeonGreen,
        HardGray = fadewell::HardGray,
        SoftGray = fadewell::SoftGray,
        Custom = fadewell::Custom,
    };
    Q_ENUM(AppearanceConst)

    // A newly placed button: its own site (design mode, parent's font as the
    // ambient font), then Initialize and InitProperties, as a host does.
    explicit QDesignerQuavButton_c(QWidget *parent = nullptr);
    ~QDesignerQuavButton_c() override;
    Q_DISABLE_COPY_MOVE(QDesignerQuavButton_c)

    // The pixels an extent in twips covers, truncated as the toolkit does.
    static int pixelsOf(int twips, double twipsPerPixel);

    AppearanceConst designerAppearance() const { return AppearanceConst(Appearance()); }
    void setDesignerAppearance(AppearanceConst appearance) { SetAppearance(appearance); }

    QColor designerForeColor() const;
    void setDesignerForeColor(const QColor &colour);
    QFont designerFont() const;
    void setDesignerFont(const QFont &font);
    // An empty pixmap is no icon.
    QPixmap designerButtonIcon() const;
    void setDesignerButtonIcon(const QPixmap &pixmap);
    QColor designerBackColorTop() const;
    void setDesignerBackColorTop(const QColor &colour);
    QColor designerBackColorBottom() const;
    void setDesignerBackColorBottom(const QColor &colour);
    QColor designerBorderColorTop() const;
    void setDesignerBorderColorTop(const QColor &colour);
    QColor designerBorderColorBottom() const;
    void setDesignerBorderColorBottom(const QColor &colour);

protected:
    // Designer sizes its widgets in pixels; the control keeps its extent in
    // twips, so a new pixel size becomes the control's new extent.
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<tk::ControlSite> m_site;
};
