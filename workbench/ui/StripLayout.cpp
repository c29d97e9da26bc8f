#include "StripLayout.h"

#include "ExpandArrow.h"
#include "SvgPicture.h"
#include "usercontrol.h"

#include <QLabel>
#include <QWidget>

namespace {

// Expanded heights: the buttons down to the top of the lower bar, or the log
// pane too.
constexpr int expandedHeight = 2020;
constexpr int logShownHeight = 3800;
const QColor barColour(224, 224, 224);

// The window's own controls as placed in the designer.
constexpr std::array<Place, 3> shape1Placed{{
    {0, 0, 2130, 80},
    {-45, 810, 2130, 75},
    {0, 2025, 2130, 75},
}};
constexpr Place image5Placed{1125, 585, 240, 240};
constexpr Place label2Placed{90, 2115, 1725, 195};
constexpr Place text2Placed{45, 2340, 1950, 1410};

} // namespace

StripLayout::StripLayout(QWidget &window, const QFont &captionFont)
    : m_window(window), m_barPlaces(shape1Placed), m_arrowPlace(image5Placed),
      m_captionPlace(label2Placed), m_logPlace(text2Placed)
{
    // 16 pixels at device pixel ratios 1 and 2.
    imgUp = SvgPicture(QStringLiteral(":/imgUp.svg"), {16, 32});
    imgDown = SvgPicture(QStringLiteral(":/imgDown.svg"), {16, 32});

    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        auto *bar = new QWidget(&window);
        bar->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        // A bar takes no mouse input: a press on it is a press on the background.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setAutoFillBackground(true);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, barColour);
        bar->setPalette(barPalette);
        // Bars lie on the background, under every control; the first button
        // covers the end of the middle one.
        bar->lower();
        m_bars[i] = bar;
    }

    m_arrow = new ExpandArrow(&window);
    showArrow(false);

    m_caption = new QLabel(QStringLiteral("Log"), &window);
    m_caption->setObjectName(QStringLiteral("Label2"));
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_caption->setFont(captionFont);
}

int StripLayout::commandsTop() const
{
    // From the designer's places: 810 + 75 - 10 = 875 twips.
    return m_barPlaces[1].top + m_barPlaces[1].height - 10;
}

void StripLayout::placeBelow(int commandsBottom)
{
    // Each place builds on the one before, so the order matters: with commandsBottom 2000 the
    // caption starts at 2000 + 75 + 20 = 2095 and the log pane at 2095 + 195 = 2290. The pane's
    // width leaves 20 twips free on either side.
    m_barPlaces[2].top = commandsBottom;
    m_captionPlace.top = m_barPlaces[2].top + m_barPlaces[2].height + 20;
    m_captionPlace.left = 20;
    m_logPlace.top = m_captionPlace.top + m_captionPlace.height;
    m_logPlace.left = 20;
    m_logPlace.width = Width - 40;
}

void StripLayout::placeControls(QWidget *logView)
{
    for (Place &bar : m_barPlaces) {
        bar.left = 0;
        bar.width = Width;
    }
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        placeControl(m_bars[i], m_barPlaces[i]);
    placeControl(m_arrow, m_arrowPlace);
    placeControl(m_caption, m_captionPlace);
    if (logView)
        placeControl(logView, m_logPlace);
}

void StripLayout::collapse()
{
    applyHeight(commandsTop());
    m_expanded = false;
}

void StripLayout::arrowClicked()
{
    // m_logShown outlasts a collapse, so expanding again brings back the log pane if it was shown
    // before.
    if (m_expanded)
        applyHeight(commandsTop());
    else
        applyHeight(m_logShown ? logShownHeight : expandedHeight);
    m_expanded = !m_expanded;
    showArrow(m_expanded);
}

void StripLayout::toggleLog()
{
    m_logShown = !m_logShown;
    applyHeight(m_logShown ? logShownHeight : expandedHeight);
}

QList<QWidget *> StripLayout::controls() const
{
    return {m_bars[0], m_bars[1], m_bars[2], m_arrow, m_caption};
}

Place StripLayout::placeOf(const QString &control, int index) const
{
    const auto is = [&](const char *name) {
        return control.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // The index must fit the name: "shape1" with 2 gives the lower bar, while "Label2" with 0
    // falls through to the zero place.
    if (is("Shape1") && index >= 0 && index < int(m_barPlaces.size()))
        return m_barPlaces[index];
    if (index == -1 && is("Label2"))
        return m_captionPlace;
    if (index == -1 && is("Text2"))
        return m_logPlace;
    if (index == -1 && is("Image5"))
        return m_arrowPlace;
    return {};
}

void StripLayout::applyHeight(int twips)
{
    m_height = twips;
    m_window.setFixedHeight(tk::PixelY(twips, &m_window));
}

// The arrow points up to collapse an expanded window, down to expand it.
void StripLayout::showArrow(bool up)
{
    m_arrow->showExpanded(up, (up ? imgUp : imgDown).pixmap(QSize(16, 16)));
    m_arrowPicture = up ? QStringLiteral("imgUp") : QStringLiteral("imgDown");
}

void StripLayout::placeControl(QWidget *widget, const Place &place) const
{
    widget->setGeometry(tk::PixelRect(place.left, place.top, place.width, place.height, &m_window));
}
