#include "DropIcon.h"

#include "FocusFrame.h"

#include <QEvent>
#include <QPainter>

DropIcon::DropIcon(QWidget *parent) : QLabel(parent)
{
    setFixedSize(32, 32);
    // Always a drop site for Qt, so that a refused drag is seen too.
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

void DropIcon::setState(State state, const QIcon &picture, const QString &reason)
{
    if (picture.cacheKey() != m_picture.cacheKey()) {
        m_picture = picture;
        m_cache = QPixmap();
        update();
    }
    const QString tip = state == State::Failed ? reason : QString();
    if (state == m_state && tip == toolTip())
        return;
    m_state = state;
    // A changed tooltip says so itself.
    if (tip != toolTip())
        setToolTip(tip);
    else
        emit changed();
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
