#pragma once

#include "DropData.h"

#include <QClipboard>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include <optional>

// A 32 x 32 pixel drop icon: shows one picture and reports drops and
// double-clicks. Its drop-acceptance switch decides whether a drag may enter
// at all; while it is off the drag is refused on entry, so the cursor shows
// that nothing can be dropped here. A drag is let in only when its source
// offers a copy or a link: what is dropped is always copied, and a drag that
// offers only a move is refused, so that no source deletes what it offered.
//
// The icon takes the keyboard focus (a click or Tab) and shows it with a
// dashed frame; Ctrl+V there pastes the clipboard as a drop.
//
// Of what is dropped or pasted it reads only the forms its wants name, and
// while another program is slow to hand them over, the window goes on; what
// has not come within a few seconds counts as not offered. Meanwhile this
// and every other icon refuse drags and pastes.
class DropIcon : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropIcon)

public:
    explicit DropIcon(QWidget *parent = nullptr);

    // The drop-acceptance switch: whether a drag may enter. The icon stays a
    // drop site for Qt (acceptDrops) either way, so a refused drag is seen.
    bool letsDragsIn() const { return m_letsDragsIn; }
    void setLetsDragsIn(bool on);

    // What the icon reads of a drop or a paste; nothing until set.
    const DropWants &wants() const { return m_wants; }
    void setWants(DropWants wants) { m_wants = std::move(wants); }

    // The picture shown; drawn at the screen's device pixel ratio.
    const QIcon &picture() const { return m_picture; }
    void setPicture(const QIcon &picture);
    // Shows picture and paints it before returning, for a picture that must
    // be seen while the caller goes on to block the event loop.
    void setPictureNow(const QIcon &picture);

    // Drops what mode holds on this icon, as a drop from another program
    // would: the same acceptance, the same refusals, the same dropped signal.
    // Does nothing for the selection where the system has none. What another
    // program holds lands once it has come: after this returns.
    void paste(QClipboard::Mode mode);

signals:
    // Emitted inside the drop, once per accepted drop, with the drop's data.
    void dropped(const DropData &data);
    // A double-click with the left mouse button.
    void doubleClicked();
    // The picture, the drop-acceptance switch or the tooltip changed.
    void changed();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool letsIn(QDropEvent *event) const;
    // Sends the drop of a paste, which carries data, through this icon's
    // event handling, where the window may refuse it.
    void dropPasted(const DropData &data);

    bool m_letsDragsIn = false;
    DropWants m_wants;
    // The data of the paste being dropped.
    std::optional<DropData> m_pasted;
    QIcon m_picture;
    QPixmap m_cache;
    qreal m_cacheRatio = 0;
};
