#include "DropIcon.h"

#include "FocusFrame.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

DropData DropData::fromMimeData(const QMimeData &mime)
{
    DropData data;
    // QMimeData::hasText() also answers true for a bare URL list (a file from
    // a file manager); only real plain text counts here.
    const QStringList formats = mime.formats();
    data.hasText = std::any_of(formats.cbegin(), formats.cend(), [](const QString &format) {
        return format == QLatin1String("text/plain") ||
               format.startsWith(QLatin1String("text/plain;"));
    });
    if (data.hasText)
        data.text = mime.text();
    data.hasUrls = mime.hasUrls();
    if (data.hasUrls)
        data.urls = mime.urls();

    // Browsers hand a dragged picture's bytes over untyped, as
    // application/octet-stream; other sources name an image/* format.
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/"))) {
            data.pictureBytes = mime.data(format);
            if (!data.pictureBytes.isEmpty())
                return data;
        }
    }
    data.pictureBytes = mime.data(QStringLiteral("application/octet-stream"));
    if (data.pictureBytes.isEmpty() && mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        QBuffer buffer(&data.pictureBytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            data.pictureBytes.clear();
    }
    return data;
}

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

void DropIcon::dragEnterEvent(QDragEnterEvent *event)
{
    // Any kind of data may enter: what it holds is judged only when it lands.
    if (!m_letsDragsIn || !takeAsCopy(event))
        event->ignore();
}

void DropIcon::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_letsDragsIn || !takeAsCopy(event))
        event->ignore();
}

void DropIcon::dropEvent(QDropEvent *event)
{
    if (!m_letsDragsIn || !event->mimeData() || !takeAsCopy(event)) {
        event->ignore();
        return;
    }
    emit dropped(DropData::fromMimeData(*event->mimeData()));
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
    const QMimeData *mime = clipboard->mimeData(mode);
    if (!mime)
        return;
    // Sent like the window system's drag and drop, so whatever watches this
    // icon's drops (a window that refuses them for a while) sees this one too:
    // the drag enters, and only when the icon lets it in does the drop follow.
    const QPointF centre = QRectF(rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent drop(centre, Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &drop);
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
