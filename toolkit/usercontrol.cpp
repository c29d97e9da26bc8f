/*
 * Keeps a control and its ControlSite in step and turns twips into pixels. Each holds a plain
 * pointer to the other and clears the partner's pointer in its destructor, so either may go first.
 * A size set by the host runs through Move into applyExtent; one set by the control runs through
 * SetExtent into the same function, which then reports back to the site. Events, property changes
 * and ambient queries go from the control through the site to the host.
 */
#include "usercontrol.h"

#include "propertybag.h"

#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

namespace tk {

namespace {
// Shared by the whole process and tested per axis; a value of zero or less leaves that axis to the
// widget's dpi.
double g_overrideX = 0;
double g_overrideY = 0;

// Flooring alone would turn a small negative extent into a negative size: -1 twip at 15 per pixel
// gives -1.
int toPixelSize(int twips, double tpp)
{
    return twips <= 0 ? 0 : PixelOfTwips(twips, tpp);
}
} // namespace

void SetTwipsPerPixelOverride(double x, double y)
{
    g_overrideX = x;
    g_overrideY = y;
}

double TwipsPerPixelX(const QWidget *widget)
{
    if (g_overrideX > 0)
        return g_overrideX;
    const double dpi = widget ? widget->logicalDpiX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

double TwipsPerPixelY(const QWidget *widget)
{
    if (g_overrideY > 0)
        return g_overrideY;
    const double dpi = widget ? widget->logicalDpiY() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int PixelX(double twips, const QWidget *widget)
{
    return PixelOfTwips(twips, TwipsPerPixelX(widget));
}

int PixelY(double twips, const QWidget *widget)
{
    return PixelOfTwips(twips, TwipsPerPixelY(widget));
}

QRect PixelRect(double left, double top, double width, double height, const QWidget *widget)
{
    return {PixelX(left, widget), PixelY(top, widget), PixelX(width, widget),
            PixelY(height, widget)};
}

ControlSite::~ControlSite()
{
    if (m_control)
        m_control->m_site = nullptr;
}

void ControlSite::attach(UserControl *control)
{
    // Releases the former control first, so that it no longer reports to this site.
    if (m_control)
        m_control->m_site = nullptr;
    m_control = control;
    if (m_control) {
        m_control->m_site = this;
        m_width = m_control->Width();
        m_height = m_control->Height();
        m_control->setToolTip(m_toolTip);
    }
}

void ControlSite::Move(int left, int top, int width, int height)
{
    // Stored before the control is told, so its resize notification already reads the new place
    // and size from the site.
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    if (m_control) {
        const double tx = m_control->TwipsPerPixelX();
        const double ty = m_control->TwipsPerPixelY();
        m_control->move(PixelOfTwips(left, tx), PixelOfTwips(top, ty));
        m_control->applyExtent(width, height, true);
    }
}

void ControlSite::SetToolTipText(const QString &text)
{
    m_toolTip = text;
    if (m_control)
        m_control->setToolTip(text);
}

QVariant ControlSite::Ambient(const QString &name) const
{
    if (name.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0)
        return QVariant::fromValue(AmbientFont);
    if (name.compare(QLatin1String("UserMode"), Qt::CaseInsensitive) == 0)
        return AmbientUserMode;
    return {};
}

void ControlSite::extentChangedByControl(int width, int height)
{
    m_width = width;
    m_height = height;
}

UserControl::UserControl(QWidget *parent) : QWidget(parent) {}

UserControl::~UserControl()
{
    if (m_site)
        m_site->m_control = nullptr;
}

void UserControl::SetExtent(int width, int height)
{
    applyExtent(width, height, false);
}

void UserControl::applyExtent(int width, int height, bool fromSite)
{
    const bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    // Runs even for an unchanged extent, as the twips per pixel may differ from the last call.
    resize(toPixelSize(width, TwipsPerPixelX()), toPixelSize(height, TwipsPerPixelY()));
    if (!fromSite && m_site)
        m_site->extentChangedByControl(width, height);
    // Comes last, so an override sees the new extent in control, widget and site; if it calls
    // SetExtent itself, the nesting ends once the extent stays the same.
    if (changed)
        ResizeNotify();
}

QVariant UserControl::Ambient(const QString &name) const
{
    // Without a host, a site's own defaults answer.
    static const ControlSite standalone;
    return (m_site ? *m_site : standalone).Ambient(name);
}

void UserControl::PropertyChanged(const QString &name)
{
    if (m_site && m_site->PropertyChangedSink)
        m_site->PropertyChangedSink(*m_site, name);
}

void UserControl::SetAccessKeys(const QString &keys)
{
    if (keys == m_accessKeys)
        return;
    m_accessKeys = keys;
    qDeleteAll(m_accessShortcuts);
    m_accessShortcuts.clear();
    for (const QChar key : keys) {
        // Qt's key codes of letters are their upper-case characters.
        const QKeySequence sequence(
            QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode())));
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        // Passes the character as given in keys, not the upper-case one: "a" arrives as 97.
        connect(shortcut, &QShortcut::activated, this,
                [this, key] { AccessKeyPress(static_cast<qint16>(key.unicode())); });
        m_accessShortcuts.append(shortcut);
    }
}

void UserControl::RaiseEvent(qint32 dispId, QVariantList args)
{
    if (m_site && m_site->EventSink)
        m_site->EventSink(*m_site, dispId, args);
}

} // namespace tk
