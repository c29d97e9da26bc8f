/*
 * Builds a row of four drop icons with captions in a window and switches them between the states
 * of a collection: none, open, item being handled, item ended. Each state is a picture, a tooltip
 * and, for icons 2 to 4, whether drags may enter; no separate state is stored, so the icons
 * themselves hold it. Icons are numbered from 1 outside and from 0 in the array, and icon and
 * iconNumber convert between the two.
 */
#include "DropStrip.h"

#include "DropIcon.h"
#include "SvgPicture.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int twipsPerPixel = 15;

struct Rect
{
    int left, top, width, height; // twips
};

// At 15 twips to the pixel, the icon at 750, 90 with size 480 lands at 50, 6 with size 32, the
// fixed size a DropIcon sets for itself.
QRect toPixels(const Rect &place)
{
    const auto px = [](int twips) { return qRound(double(twips) / twipsPerPixel); };
    return {px(place.left), px(place.top), px(place.width), px(place.height)};
}

struct Caption
{
    Rect place;
    const char *text;
};

// Image1 to Image4; the text is the control's name.
constexpr std::array<Caption, 4> imagePlaces{{
    {{90, 90, 480, 480}, "Image1"},   // FileName
    {{750, 90, 480, 480}, "Image2"},  // Text
    {{1410, 90, 480, 480}, "Image3"}, // Image
    {{2070, 90, 480, 480}, "Image4"}, // Zip
}};

// Indexed as Label1.
constexpr std::array<Caption, 4> label1Captions{{
    {{675, 585, 510, 195}, "Text"},
    {{1395, 585, 510, 195}, "Image"},
    {{2070, 585, 510, 195}, "Zip"},
    {{45, 585, 645, 195}, "FileName"},
}};

} // namespace

DropStrip::DropStrip(QWidget *window)
{
    // Drawn once each, for the drop icons' 32 pixels at device pixel ratios 1 and 2.
    imgOpenPutIn = SvgPicture(QStringLiteral(":/imgOpenPutIn.svg"), {32, 64});
    imgClosedOK = SvgPicture(QStringLiteral(":/imgClosedOK.svg"), {32, 64});
    imgClosed = SvgPicture(QStringLiteral(":/imgClosed.svg"), {32, 64});
    imgSucces = SvgPicture(QStringLiteral(":/imgSucces.svg"), {32, 64});
    imgError = SvgPicture(QStringLiteral(":/imgError.svg"), {32, 64});

    // The captions of Image1 to Image4 are Label1 3, 0, 1 and 2.
    constexpr std::array<std::size_t, 4> iconCaptions{3, 0, 1, 2};
    // Icons and labels are children of the window, which deletes them; the arrays only point at
    // them, so the strip must not be used once the window is gone.
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        auto *icon = new DropIcon(window);
        icon->setGeometry(toPixels(imagePlaces[i].place));
        icon->setObjectName(QString::fromLatin1(imagePlaces[i].text));
        icon->setAccessibleName(QString::fromLatin1(label1Captions[iconCaptions[i]].text));
        m_icons[i] = icon;
    }

    QFont captionFont = window->font();
    captionFont.setPixelSize(9);
    for (std::size_t i = 0; i < m_captions.size(); ++i) {
        auto *label = new QLabel(QString::fromLatin1(label1Captions[i].text), window);
        label->setGeometry(toPixels(label1Captions[i].place));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(captionFont);
        m_captions[i] = label;
    }

    // Icon 1 is opened to drags here and no state change below shuts it again. Icons 2 to 4 start
    // shut because a DropIcon lets nothing in until told to.
    icon(1)->setPicture(imgOpenPutIn);
    icon(1)->setLetsDragsIn(true);
    for (int n = 2; n <= 4; ++n)
        icon(n)->setPicture(imgClosed);
}

DropIcon *DropStrip::icon(int n) const
{
    return n >= 1 && n <= 4 ? m_icons[std::size_t(n - 1)] : nullptr;
}

// Returns 0 for an object that is not one of the icons, null included, so the result can be tested
// as a yes or no, as holds does.
int DropStrip::iconNumber(const QObject *object) const
{
    const auto found = std::find(m_icons.cbegin(), m_icons.cend(), object);
    return found == m_icons.cend() ? 0 : int(found - m_icons.cbegin()) + 1;
}

bool DropStrip::holds(const QObject *object) const
{
    return iconNumber(object) != 0 ||
           std::find(m_captions.cbegin(), m_captions.cend(), object) != m_captions.cend();
}

QString DropStrip::pictureName(int n) const
{
    const DropIcon *shown = icon(n);
    if (!shown)
        return {};
    const struct
    {
        const QIcon &holder;
        const char *name;
    } holders[] = {
        {imgOpenPutIn, "imgOpenPutIn"}, {imgClosedOK, "imgClosedOK"}, {imgClosed, "imgClosed"},
        {imgSucces, "imgSucces"},       {imgError, "imgError"},
    };
    // Copies of a QIcon share its cache key, so the key tells which of the five pictures the icon
    // was given without comparing pixels.
    for (const auto &holder : holders) {
        if (holder.holder.cacheKey() == shown->picture().cacheKey())
            return QString::fromLatin1(holder.name);
    }
    return {};
}

// Icon 1 keeps its tooltip and its drag switch; only the item icons are shut and lose the reason
// of an earlier failure.
void DropStrip::showNoCollection()
{
    icon(1)->setPicture(imgOpenPutIn);
    for (int n = 2; n <= 4; ++n) {
        icon(n)->setPicture(imgClosed);
        icon(n)->setLetsDragsIn(false);
    }
    for (int n = 2; n <= 4; ++n)
        icon(n)->setToolTip(QString());
}

void DropStrip::showCollectionOpen()
{
    icon(1)->setPicture(imgClosedOK);
    for (int n = 2; n <= 4; ++n) {
        icon(n)->setPicture(imgOpenPutIn);
        icon(n)->setToolTip(QString());
        icon(n)->setLetsDragsIn(true);
    }
}

void DropStrip::showHandling(int n)
{
    // Painted before this returns, so the closed picture is seen even if the caller then blocks
    // the event loop. The drag switch stays as it was, and n must be 1 to 4, since the icon is
    // used unchecked.
    icon(n)->setPictureNow(imgClosed);
}

// A failed icon says why in its tooltip, until the collection resets or the
// icon waits for an item again; the log keeps its one word for it.
void DropStrip::showEnded(int n, bool ok, const QString &reason)
{
    icon(n)->setPicture(ok ? imgSucces : imgError);
    // Set on success too, so an empty reason clears the tooltip left by an earlier failure.
    icon(n)->setToolTip(reason);
}
