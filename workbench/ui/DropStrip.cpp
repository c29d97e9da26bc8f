#include "DropStrip.h"

#include "OfferReader.h"
#include "Place.h"
#include "SvgPicture.h"
#include "usercontrol.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The drop icons Image1 to Image4: which target each is, its place, its
// caption (an index of Label1) and the item that lands on it.
struct IconRow
{
    DropTarget target;
    const char *name;
    Place place; // twips
    std::size_t caption;
    std::optional<CollectionItem> item;
};

constexpr std::array<IconRow, 4> iconRows{{
    {DropTarget::FileName, "Image1", {90, 90, 480, 480}, 3, std::nullopt},
    {DropTarget::Text, "Image2", {750, 90, 480, 480}, 0, CollectionItem::Text},
    {DropTarget::Image, "Image3", {1410, 90, 480, 480}, 1, CollectionItem::Image},
    {DropTarget::Zip, "Image4", {2070, 90, 480, 480}, 2, CollectionItem::Zip},
}};

struct Caption
{
    Place place; // twips
    const char *text;
};

// Indexed as Label1.
constexpr std::array<Caption, 4> label1Captions{{
    {{675, 585, 510, 195}, "Text"},
    {{1395, 585, 510, 195}, "Image"},
    {{2070, 585, 510, 195}, "Zip"},
    {{45, 585, 645, 195}, "FileName"},
}};

// The picture holders, 32 x 32 each.
constexpr std::array<const char *, 5> holderNames{
    "imgOpenPutIn", "imgClosedOK", "imgClosed", "imgSucces", "imgError",
};

// The picture holder (an index of holderNames) each state shows. The closed
// brown box shows both an item icon before a name is given and one whose
// item is being stored.
std::size_t holderOf(DropIcon::State state)
{
    using State = DropIcon::State;
    static constexpr std::array<std::pair<State, std::size_t>, 6> holders{{
        {State::Waiting, 0},
        {State::Named, 1},
        {State::RefusingUntilNamed, 2},
        {State::Busy, 2},
        {State::Stored, 3},
        {State::Failed, 4},
    }};
    return std::find_if(holders.cbegin(), holders.cend(),
                        [state](const auto &row) { return row.first == state; })
        ->second;
}

std::size_t rowOf(DropTarget target)
{
    return std::size_t(std::find_if(iconRows.cbegin(), iconRows.cend(),
                                    [target](const IconRow &row) { return row.target == target; }) -
                       iconRows.cbegin());
}

// Rounded to whole twips, halves to the even neighbour, as the window's drag
// rounds the pressed point.
QPointF wholeTwips(QPointF pixels, const QWidget *widget)
{
    return {std::nearbyint(pixels.x() * tk::TwipsPerPixelX(widget)),
            std::nearbyint(pixels.y() * tk::TwipsPerPixelY(widget))};
}

// A drop is always taken as a copy: the source keeps what it offered, even
// when it proposed to move it. Browsers may offer a link and no copy; the
// answer is then a link, as a source may be told only an action it offered,
// and a link too leaves the source's data in place.
bool takeAsCopy(QDropEvent *event)
{
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

} // namespace

DropStrip::DropStrip(QWidget *window) : m_window(window)
{
    offer::WatchDrops();
    // Drawn once each, for the drop icons' 32 pixels at device pixel ratios 1 and 2.
    for (std::size_t i = 0; i < m_holders.size(); ++i)
        m_holders[i] =
            SvgPicture(QStringLiteral(":/%1.svg").arg(QLatin1String(holderNames[i])), {32, 64});

    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        auto *icon = new DropIcon(window);
        icon->setObjectName(QString::fromLatin1(iconRows[i].name));
        icon->setAccessibleName(QString::fromLatin1(label1Captions[iconRows[i].caption].text));
        icon->installEventFilter(this);
        m_icons[i] = icon;
    }

    QFont captionFont = window->font();
    captionFont.setPixelSize(9);
    for (std::size_t i = 0; i < m_captions.size(); ++i) {
        auto *label = new QLabel(QString::fromLatin1(label1Captions[i].text), window);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(captionFont);
        m_captions[i] = label;
    }

    placeControls();
    showNoCollection();
}

// An icon keeps the 32 pixels of its picture at any density; only its place
// follows the twips.
void DropStrip::placeControls()
{
    for (std::size_t i = 0; i < m_icons.size(); ++i)
        m_icons[i]->move(tk::PixelX(iconRows[i].place.left, m_window),
                         tk::PixelY(iconRows[i].place.top, m_window));
    for (std::size_t i = 0; i < m_captions.size(); ++i) {
        const Place &place = label1Captions[i].place;
        m_captions[i]->setGeometry(
            tk::PixelRect(place.left, place.top, place.width, place.height, m_window));
    }
}

DropStrip::~DropStrip() = default;

DropIcon *DropStrip::icon(DropTarget target) const
{
    return m_icons[rowOf(target)];
}

DropIcon *DropStrip::icon(int n) const
{
    return n >= 1 && n <= int(m_icons.size()) ? m_icons[std::size_t(n - 1)] : nullptr;
}

std::optional<DropTarget> DropStrip::targetOf(const QObject *object) const
{
    const auto found = std::find(m_icons.cbegin(), m_icons.cend(), object);
    if (found == m_icons.cend())
        return std::nullopt;
    return iconRows[std::size_t(found - m_icons.cbegin())].target;
}

DropTarget DropStrip::targetOf(CollectionItem item)
{
    return std::find_if(iconRows.cbegin(), iconRows.cend(),
                        [item](const IconRow &row) { return row.item == item; })
        ->target;
}

bool DropStrip::holds(const QObject *object) const
{
    return targetOf(object) ||
           std::find(m_captions.cbegin(), m_captions.cend(), object) != m_captions.cend();
}

QString DropStrip::pictureName(DropIcon::State state)
{
    return QString::fromLatin1(holderNames[holderOf(state)]);
}

void DropStrip::setWants(DropTarget target, DropWants wants)
{
    m_wants[rowOf(target)] = std::move(wants);
}

bool DropStrip::busy() const
{
    return m_itemRunning || offer::Reading();
}

void DropStrip::show(DropTarget target, DropIcon::State state, const QString &reason)
{
    icon(target)->setState(state, m_holders[holderOf(state)], reason);
}

void DropStrip::showNoCollection()
{
    show(DropTarget::FileName, DropIcon::State::Waiting);
    for (const DropTarget item : {DropTarget::Text, DropTarget::Image, DropTarget::Zip})
        show(item, DropIcon::State::RefusingUntilNamed);
}

void DropStrip::showCollectionOpen()
{
    show(DropTarget::FileName, DropIcon::State::Named);
    for (const DropTarget item : {DropTarget::Text, DropTarget::Image, DropTarget::Zip})
        show(item, DropIcon::State::Waiting);
}

void DropStrip::showHandling(DropTarget target)
{
    show(target, DropIcon::State::Busy);
    icon(target)->repaint();
}

// A failed icon says why in its tooltip, until the collection resets or the
// icon waits for an item again; the log keeps its one word for it.
void DropStrip::showEnded(DropTarget target, bool ok, const QString &reason)
{
    show(target, ok ? DropIcon::State::Stored : DropIcon::State::Failed, reason);
}

// A drag may land while the icon lets drags in and the strip is not busy,
// when its source lets it be copied or linked.
bool DropStrip::letsIn(const DropIcon *icon, QDropEvent *event) const
{
    return icon->letsDragsIn() && !busy() && takeAsCopy(event);
}

bool DropStrip::eventFilter(QObject *watched, QEvent *event)
{
    const std::optional<DropTarget> target = targetOf(watched);
    if (!target)
        return QObject::eventFilter(watched, event);
    DropIcon *shown = icon(*target);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Any kind of data may enter: what it holds is judged only when it lands.
        if (!letsIn(shown, static_cast<QDropEvent *>(event)))
            event->ignore();
        return true;
    case QEvent::Drop:
        drop(*target, static_cast<QDropEvent *>(event));
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            event->accept();
            paste(*target, QClipboard::Clipboard);
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            return stepFocus(*target, -1);
        case Qt::Key_Right:
        case Qt::Key_Down:
            return stepFocus(*target, 1);
        default:
            return false;
        }
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouseEvent(*target, event);
    default:
        return QObject::eventFilter(watched, event);
    }
}

void DropStrip::drop(DropTarget target, QDropEvent *event)
{
    DropIcon *shown = icon(target);
    if (!event->mimeData() || !letsIn(shown, event)) {
        event->ignore();
        return;
    }
    // The window goes on while another program hands its drop over; the strip
    // may even go away meanwhile.
    const QPointer<DropStrip> alive(this);
    const DropWants &wants = m_wants[rowOf(target)];
    const std::optional<DropData> read = offer::ReadDrop(shown, wants);
    if (!alive)
        return;
    emit dropped(target, read ? *read : DropData::fromMimeData(*event->mimeData(), wants));
}

void DropStrip::paste(DropTarget target, QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    if (!icon(target)->letsDragsIn() || busy())
        return;
    const DropWants &wants = m_wants[rowOf(target)];
    const bool ours =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!ours &&
        offer::ReadSelection(mode, icon(target), wants, this,
                             [this, target](const DropData &data) { deliverPaste(target, data); }))
        return;
    if (const QMimeData *mime = clipboard->mimeData(mode))
        deliverPaste(target, DropData::fromMimeData(*mime, wants));
}

// A paste read beside the window lands only if its icon would still take a
// drag now.
void DropStrip::deliverPaste(DropTarget target, const DropData &data)
{
    if (icon(target)->letsDragsIn() && !busy())
        emit dropped(target, data);
}

bool DropStrip::stepFocus(DropTarget from, int step)
{
    if (DropIcon *next = icon(int(rowOf(from)) + 1 + step))
        next->setFocus(Qt::OtherFocusReason);
    return true;
}

// The window drags itself by the icons' presses and moves, and has seen each
// before; the strip takes them, so that none reaches the window's background.
bool DropStrip::mouseEvent(DropTarget target, QEvent *event)
{
    DropIcon *shown = icon(target);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A middle click that does not move the window pastes the selection.
        m_middlePressed = mouse->button() == Qt::MiddleButton ? shown : nullptr;
        m_middleAt = wholeTwips(mouse->position(), shown);
        return true;
    case QEvent::MouseButtonDblClick:
        m_middlePressed = nullptr;
        if (busy())
            return true;
        if (mouse->button() != Qt::LeftButton)
            return false;
        event->accept();
        emit doubleClicked(target);
        return true;
    case QEvent::MouseMove:
        if (wholeTwips(mouse->position(), shown) != m_middleAt)
            m_middlePressed = nullptr;
        return true;
    default:
        if (std::exchange(m_middlePressed, nullptr) == shown && mouse->button() == Qt::MiddleButton)
            paste(target, QClipboard::Selection);
        return true;
    }
}
