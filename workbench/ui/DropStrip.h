#pragma once

#include "Collection.h"
#include "DropData.h"
#include "DropIcon.h"

#include <QClipboard>
#include <QIcon>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class QDropEvent;
class QLabel;
class QWidget;

// The four drop icons, Image1 to Image4 in this order.
enum class DropTarget
{
    FileName,
    Text,
    Image,
    Zip,
};

// The drop strip: the four drop icons with their captions Label1, and the
// hidden picture holders they take their pictures from. It shows the states
// of a collection and takes its icons' input: drags, pastes (Ctrl+V on the
// icon with the focus, a middle click that does not move the window) and the
// arrow keys, which walk along the icons. What a drop does is up to the
// window.
//
// A drag is let in only while its icon lets drags in, the strip is not busy,
// and its source offers a copy or a link: what is dropped is always copied,
// and a drag that offers only a move is refused, so that no source deletes
// what it offered. While busy (an item under way, or a drop or a paste being
// read) the icons refuse every drag on entry, so the cursor shows it, and
// every paste and double-click.
//
// Of what is dropped or pasted an icon reads only the forms its wants name,
// and while another program is slow to hand them over, the window goes on;
// what has not come within a few seconds counts as not offered.
class DropStrip : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropStrip)

public:
    // Creates the icons and captions as children of window, in their places,
    // and shows no collection: FileName waiting, the items refusing drags.
    explicit DropStrip(QWidget *window);
    ~DropStrip() override;

    DropIcon *icon(DropTarget target) const;
    // Drop icon n, 1 (FileName, Image1) to 4 (Zip, Image4); nullptr for any
    // other n.
    DropIcon *icon(int n) const;
    // The target whose icon object is; none for anything else.
    std::optional<DropTarget> targetOf(const QObject *object) const;
    // The icon an item lands on.
    static DropTarget targetOf(CollectionItem item);
    // Whether object is a drop icon or a caption.
    bool holds(const QObject *object) const;
    // The captions, indexed as Label1: 0 Text, 1 Image, 2 Zip, 3 FileName.
    const std::array<QLabel *, 4> &captions() const { return m_captions; }
    // Puts the icons and captions where their twips say, at the window's
    // twips per pixel.
    void placeControls();

    // The name of the picture holder an icon in state shows, such as
    // "imgSucces".
    static QString pictureName(DropIcon::State state);

    // What target's icon reads of a drop or a paste; nothing until set.
    void setWants(DropTarget target, DropWants wants);
    // Pastes what mode holds onto target's icon, as a drop from another
    // program would be: the same acceptance, the same refusals, the same
    // dropped signal. Nothing for the selection where the system has none.
    // What another program holds lands once it has come: after this returns.
    void paste(DropTarget target, QClipboard::Mode mode);

    // Whether an item is under way; the icons then take nothing.
    void setItemRunning(bool running) { m_itemRunning = running; }
    // An item under way, or a drop or a paste being read.
    bool busy() const;

    // No collection: FileName waiting, the items refusing drags.
    void showNoCollection();
    // A collection named: FileName named, the items waiting for their drops.
    void showCollectionOpen();
    // Target's item is being stored; painted at once, as the caller may
    // block the event loop next.
    void showHandling(DropTarget target);
    // Target's item ended: stored, or failed and why.
    void showEnded(DropTarget target, bool ok, const QString &reason);

signals:
    // Emitted inside the drop, once per accepted drop or paste, with its data.
    void dropped(DropTarget target, const DropData &data);
    // A double-click with the left mouse button on target's icon.
    void doubleClicked(DropTarget target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(DropTarget target, DropIcon::State state, const QString &reason = {});
    bool letsIn(const DropIcon *icon, QDropEvent *event) const;
    void drop(DropTarget target, QDropEvent *event);
    void deliverPaste(DropTarget target, const DropData &data);
    bool stepFocus(DropTarget from, int step);
    bool mouseEvent(DropTarget target, QEvent *event);

    QWidget *m_window;
    std::array<DropIcon *, 4> m_icons{}; // Image1 to Image4, owned by the window
    std::array<QLabel *, 4> m_captions{};
    std::array<DropWants, 4> m_wants{};
    // The hidden picture holders, as the state table names them.
    std::array<QIcon, 5> m_holders;
    bool m_itemRunning = false;
    // A middle press on an icon, in whole twips relative to it, until the
    // mouse moves off that point or the button is let go.
    QPointer<DropIcon> m_middlePressed;
    QPointF m_middleAt;
};
