/*
 * Every hook, along with Refresh, Poke and the resize notification, appends an entry to m_log,
 * which HookLog joins with commas. Property values go in through the setters, which store first
 * and then announce the change by name, whether the value is a fresh default from InitProperties
 * or a saved one from ReadProperties. ReadProperties and WriteProperties pass the same defaults to
 * the bag, so a default has to change in both.
 */
#include "probecontrol.h"

#include "probeids.h"
#include "propertybag.h"

namespace {
const QString kDefaultCaption = QStringLiteral("Probe");
// Hexadecimal text for 255, the number InitProperties sets, so both must change together.
const QString kDefaultBackColor = QStringLiteral("&HFF");
} // namespace

ProbeControl::ProbeControl(QWidget *parent) : tk::UserControl(parent) {}

ProbeControl::~ProbeControl() = default;

void ProbeControl::Initialize()
{
    m_log << QStringLiteral("Initialize");
    SetExtent(1200, 300);
}

void ProbeControl::InitProperties()
{
    m_log << QStringLiteral("InitProperties");
    SetCaption(kDefaultCaption);
    SetBackColor(255);
    SetFont(Ambient(QStringLiteral("Font")).value<tk::FontDesc>());
}

void ProbeControl::ReadProperties(const tk::PropertyBag &bag)
{
    m_log << QStringLiteral("ReadProperties");
    SetCaption(bag.ReadProperty(QStringLiteral("Caption"), kDefaultCaption).toString());
    // A stored value that does not convert to 32 bits gives 0 here, not the default of 255.
    SetBackColor(
        tk::PropertyBag::ToInt32(bag.ReadProperty(QStringLiteral("BackColor"), kDefaultBackColor))
            .value_or(0));
    SetFont(bag.ReadProperty(QStringLiteral("Font"), Ambient(QStringLiteral("Font")))
                .value<tk::FontDesc>());
    SetTone(
        Shade(tk::PropertyBag::ToInt32(bag.ReadProperty(QStringLiteral("Tone"), 0)).value_or(0)));
}

void ProbeControl::WriteProperties(tk::PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, kDefaultCaption);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, kDefaultBackColor);
    bag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(m_font),
                      Ambient(QStringLiteral("Font")));
    bag.WriteProperty(QStringLiteral("Tone"), qint32(m_tone), 0);
}

void ProbeControl::SetCaption(const QString &caption)
{
    m_caption = caption;
    PropertyChanged(QStringLiteral("Caption"));
}

void ProbeControl::SetBackColor(qint32 colour)
{
    m_backColor = colour;
    PropertyChanged(QStringLiteral("BackColor"));
}

void ProbeControl::SetFont(const tk::FontDesc &font)
{
    m_font = font;
    PropertyChanged(QStringLiteral("Font"));
}

void ProbeControl::SetTone(Shade tone)
{
    m_tone = tone;
    PropertyChanged(QStringLiteral("Tone"));
}

void ProbeControl::Refresh()
{
    m_log << QStringLiteral("Refresh");
}

void ProbeControl::Poke(qint16 code)
{
    // The list is a named variable because the log line reads the argument back after the event.
    // If Poke(5) is raised and the host sets the argument to 9, the entry is "Poked 9".
    QVariantList args{QVariant::fromValue(code)};
    RaiseEvent(probe::eventid::Poked, args);
    m_log << QStringLiteral("Poked %1").arg(args.front().toInt());
}

void ProbeControl::ResizeNotify()
{
    m_log << QStringLiteral("Resize");
}
