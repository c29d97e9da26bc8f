#include "DropIcon.h"

#include "FocusFrame.h"
#include "OfferReader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <utility>

DropIcon::DropIcon(QWidget *parent) : QLabel(parent)
{
    setFixedSize(32, 32);
    // Always a drop site for Qt; whether a drag may land is decided on entry.
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

void DropIcon::setLetsDragsIn(bool on)
{
    if (on == m_letsDragsIn)
        return;
    m_letsDragsIn = on;
    emit changed();
}

void DropIcon::setPicture(const QIcon &picture)
{
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    m_cache = QPixmap();
    update();
    emit changed();
}

void DropIcon::setPictureNow(const QIcon &picture)
{
    setPicture(picture);
    repaint();
}

// A drop is always taken as a copy: the source keeps what it offered, even
// when it proposed to move it. Browsers may offer a link and no copy; the
// answer is then a link, as a source may be told only an action it offered,
// and a link too leaves the source's data in place.
static bool takeAsCopy(QDropEvent *event)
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

// A drag may land while the switch is on and no other drop or paste is being
// read, when its source lets it be copied or linked.
bool DropIcon::letsIn(QDropEvent *event) const
{
    return m_letsDragsIn && !offer::Reading() && takeAsCopy(event);
}

void DropIcon::dragEnterEvent(QDragEnterEvent *event)
{
    // Any kind of data may enter: what it holds is judged only when it lands.
    if (!letsIn(event))
        event->ignore();
}

void DropIcon::dragMoveEvent(QDragMoveEvent *event)
{
    if (!letsIn(event))
        event->ignore();
}

void DropIcon::dropEvent(QDropEvent *event)
{
    const std::optional<DropData> pasted = std::exchange(m_pasted, std::nullopt);
    if (!event->mimeData() || !letsIn(event)) {
        event->ignore();
        return;
    }
    if (pasted) {
        emit dropped(*pasted);
        return;
    }
    // The window goes on while another program hands its drop over; it may
    // even go away meanwhile.
    const QPointer<DropIcon> alive(this);
    const std::optional<DropData> read = offer::ReadDrop(this, m_wants);
    if (!alive)
        return;
    emit dropped(read ? *read : DropData::fromMimeData(*event->mimeData(), m_wants));
}

void DropIcon::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    emit doubleClicked();
}

void DropIcon::paste(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    // Sent like the window system's drag and drop, so whatever watches this
    // icon's drops (a window that refuses them for a while) sees this one too:
    // the drag enters, and only when the icon lets it in is the data read and
    // the drop follows.
    const QPointF centre = QRectF(rect()).center();
    const QMimeData unread;
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &unread, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &enter);
    if (!enter.isAccepted())
        return;
    const bool ours =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!ours && offer::ReadSelection(mode, this, m_wants, this,
                                      [this](const DropData &data) { dropPasted(data); }))
        return;
    const QMimeData *mime = clipboard->mimeData(mode);
    if (mime)
        dropPasted(DropData::fromMimeData(*mime, m_wants));
}

void DropIcon::dropPasted(const DropData &data)
{
    m_pasted = data;
    const QMimeData carried;
    QDropEvent drop(QRectF(rect()).center(), Qt::CopyAction, &carried, Qt::NoButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(this, &drop);
    m_pasted.reset();
}

void DropIcon::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        paste(QClipboard::Clipboard);
        return;
    }
    QLabel::keyPressEvent(event);
}

bool DropIcon::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::ToolTipChange)
        emit changed();
    return handled;
}

void DropIcon::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const qreal ratio = devicePixelRatioF();
    if (m_cache.isNull() || m_cacheRatio != ratio) {
        m_cache = m_picture.pixmap(size(), ratio);
        m_cacheRatio = ratio;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_cache);
    if (hasFocus()) {
        // In the captions' colour, which stands out on the window's blue.
        DrawFocusFrame(painter, rect(), 0, palette().color(QPalette::WindowText));
    }
}
