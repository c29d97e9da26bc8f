#pragma once

#include "Place.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <array>

class ExpandArrow;
class QLabel;
class QWidget;

// The window's own controls below and between the drop strip and the
// buttons: the separator bars Shape1, the expand/collapse arrow Image5, the
// caption Label2 and the place of the log pane, all in twips; and the
// window's height: compact (the drop strip), expanded (the buttons too) or
// expanded with the log pane.
class StripLayout
{
public:
    // The window's width in twips.
    static constexpr int Width = 2625;

    // Creates the bars, the arrow (pointing down) and the caption in window,
    // the caption in captionFont. Places are turned into pixels at window's
    // twips per pixel.
    StripLayout(QWidget &window, const QFont &captionFont);

    // Where the command column begins: the first button overlaps the middle
    // bar by 10 twips. Also the compact height.
    int commandsTop() const;
    // Places the lower bar, the caption and the log pane under the command
    // column, which ends at commandsBottom.
    void placeBelow(int commandsBottom);
    // Puts the bars, the arrow, the caption and logView (unless nullptr)
    // where their twips say.
    void placeControls(QWidget *logView);

    // The height in twips, and whether the window is expanded (arrow up) and
    // whether an expanded window shows the log pane.
    int height() const { return m_height; }
    bool expanded() const { return m_expanded; }
    bool logShown() const { return m_logShown; }
    // "imgUp" or "imgDown".
    QString arrowPictureName() const { return m_arrowPicture; }

    // The compact height, not expanded.
    void collapse();
    // The arrow's Click: collapses an expanded window, expands a compact one.
    void arrowClicked();
    // Show log / Hide log: the log pane is shown or not, expanded either way.
    void toggleLog();

    ExpandArrow *arrow() const { return m_arrow; }
    // The bars, the arrow and the caption.
    QList<QWidget *> controls() const;

    // The place of "Shape1" 0 to 2, "Label2", "Text2" or "Image5" (index
    // -1); all zero for another name.
    Place placeOf(const QString &control, int index) const;

private:
    void applyHeight(int twips);
    void showArrow(bool up);
    void placeControl(QWidget *widget, const Place &place) const;

    QWidget &m_window;
    std::array<QWidget *, 3> m_bars{}; // Shape1, owned by the window
    ExpandArrow *m_arrow = nullptr;    // Image5
    QLabel *m_caption = nullptr;       // Label2
    // The arrow's hidden picture holders.
    QIcon imgUp;
    QIcon imgDown;
    QString m_arrowPicture;

    std::array<Place, 3> m_barPlaces{};
    Place m_arrowPlace;
    Place m_captionPlace;
    Place m_logPlace;
    int m_height = 0;
    bool m_expanded = false;
    bool m_logShown = false;
};
