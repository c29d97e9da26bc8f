#pragma once

#include "oletypes.h"
#include "toolkit_export.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

class QShortcut;

namespace tk {

class PropertyBag;
class UserControl;

// The host's wrapper around one hosted control: place and size in twips,
// tooltip, index in a control array, the ambient properties it offers and the
// sink that receives the control's events and change notifications.
// The site does not own the control.
class TOOLKIT_EXPORT ControlSite
{
public:
    ControlSite() = default;
    virtual ~ControlSite();
    Q_DISABLE_COPY_MOVE(ControlSite)

    // Attaches a control (or detaches with nullptr); the control's current
    // extent becomes the site's Width and Height.
    void attach(UserControl *control);
    UserControl *control() const { return m_control; }

    QString Name;
    int Index = -1; // -1: not part of a control array

    // Place and size in twips. Move and the size setters reach the control as
    // its resize notification when the size changes.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Move(int left, int top, int width, int height);
    void Move(int left, int top) { Move(left, top, m_width, m_height); }

    QString ToolTipText() const { return m_toolTip; }
    void SetToolTipText(const QString &text);

    // Ambient properties: "Font" (a FontDesc) and "UserMode" (bool: true while
    // the host runs, false while it is being designed).
    FontDesc AmbientFont;
    bool AmbientUserMode = true;
    virtual QVariant Ambient(const QString &name) const;

    // Called by the control when it raises an event; args are copies.
    std::function<void(ControlSite &site, qint32 dispId, const QVariantList &args)> EventSink;
    // Called by the control when a property changed (the host marks its design modified).
    std::function<void(ControlSite &site, const QString &property)> PropertyChangedSink;

private:
    friend class UserControl;
    Q_DECL_HIDDEN void extentChangedByControl(int width, int height);

    UserControl *m_control = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    QString m_toolTip;
};

// Twips per pixel of the display, 1440 / logical dots per inch (15 at 96 dpi).
// Tests pin it with SetTwipsPerPixelOverride; 0 clears the override.
TOOLKIT_EXPORT double TwipsPerPixelX(const QWidget *widget = nullptr);
TOOLKIT_EXPORT double TwipsPerPixelY(const QWidget *widget = nullptr);
TOOLKIT_EXPORT void SetTwipsPerPixelOverride(double x, double y);

// The pixel a twip coordinate falls on: floor(twips / twipsPerPixel), kept
// within a million pixels either way. Every window and control places itself
// and paints by this one rule, so that at any density a control ends on the
// same pixel as the surface it covers, and the twips 0 to 14 share pixel 0 at
// 15 twips per pixel.
inline int PixelOfTwips(double twips, double twipsPerPixel)
{
    const double px = std::floor(twips / twipsPerPixel);
    return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}
// The same at widget's twips per pixel, across (X) and down (Y).
TOOLKIT_EXPORT int PixelX(double twips, const QWidget *widget);
TOOLKIT_EXPORT int PixelY(double twips, const QWidget *widget);
// A place in twips as pixels at widget's twips per pixel, each figure
// converted on its own (a width the same way as a left edge).
TOOLKIT_EXPORT QRect PixelRect(double left, double top, double width, double height,
                               const QWidget *widget);

// Base of every embeddable control. Its extent is kept in twips; the widget's
// pixel size follows it. A host creates the control, attaches a site, runs
// Initialize and then exactly one of InitProperties or ReadProperties;
// WriteProperties saves it.
class TOOLKIT_EXPORT UserControl : public QWidget
{
    Q_OBJECT
public:
    explicit UserControl(QWidget *parent = nullptr);
    ~UserControl() override;
    Q_DISABLE_COPY_MOVE(UserControl)

    // Life-cycle hooks.
    virtual void Initialize() {}
    virtual void InitProperties() {}
    virtual void ReadProperties(const PropertyBag &bag) { Q_UNUSED(bag); }
    virtual void WriteProperties(PropertyBag &bag) const { Q_UNUSED(bag); }

    ControlSite *site() const { return m_site; }

    // Extent in twips.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Sets the extent in twips, resizes the widget to match and, when the size
    // changed, tells the site and runs the resize notification.
    void SetExtent(int width, int height);

    double TwipsPerPixelX() const { return tk::TwipsPerPixelX(this); }
    double TwipsPerPixelY() const { return tk::TwipsPerPixelY(this); }

    // An ambient property of the host: "Font" (FontDesc) and "UserMode" (bool).
    // Without a site: the default FontDesc and true.
    QVariant Ambient(const QString &name) const;

    // Tells the host that the named property changed.
    void PropertyChanged(const QString &name);
    // Raises an event to the host by its dispatch identifier; args are copied
    // and nothing the host does to them comes back. Returns after the host's
    // handler returned; does nothing without a site or sink.
    void RaiseEvent(qint32 dispId, QVariantList args);

    // The control's access keys, one character each ("" for none). Alt with
    // one of them, pressed anywhere in the window that hosts the control
    // while the control is visible and enabled, reaches the control as its
    // access-key notification; letters match in either case. Two controls of
    // one window with the same key share it, and Qt gives neither the press.
    QString AccessKeys() const { return m_accessKeys; }
    void SetAccessKeys(const QString &keys);

protected:
    // The resize notification: the extent changed (by the host or by SetExtent).
    virtual void ResizeNotify() {}
    // The access-key notification: Alt and keyAscii, one of AccessKeys().
    virtual void AccessKeyPress(qint16 keyAscii) { Q_UNUSED(keyAscii); }

private:
    friend class ControlSite;
    Q_DECL_HIDDEN void applyExtent(int width, int height, bool fromSite);

    ControlSite *m_site = nullptr;
    int m_width = 0;
    int m_height = 0;
    QString m_accessKeys;
    QList<QShortcut *> m_accessShortcuts;
};

} // namespace tk
