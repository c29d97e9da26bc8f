#pragma once

#include "Collection.h"

#include <QObject>
#include <QString>

#include <functional>

class DropIcon;
class DropStrip;
class ItemDownload;
class QEvent;
class QWidget;
struct DropData;
struct FailureReason;

// What the drop strip's drops do to the current collection: a name opens it,
// a text is written, a picture or an archive is fetched beside the window,
// and each item ends stored or failed, on its icon and in the log. A drop
// that finds no destination warns first, then goes on. One item is fetched
// at a time; meanwhile the icons refuse drags.
class CollectionDrops : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollectionDrops)

public:
    // Takes the drops of strip's icons; window is the owner of the warning
    // and of a fetch; destination gives the destination folder at each drop.
    CollectionDrops(QWidget *window, DropStrip &strip, std::function<QString()> destination);
    ~CollectionDrops() override;

    const Collection &collection() const { return m_collection; }
    // Ends the current collection: no name, item icons closed and refusing
    // drops, all flags false.
    void reset();

    // True while a picture or archive is being fetched.
    bool itemRunning() const { return m_fetch != nullptr; }
    // True while an item is fetched or a drop or paste is being read: the
    // window then takes no other drop, paste or double-click, and no command
    // but Exit.
    bool busy() const;
    // Ends a running fetch at once as a failure, handled and logged before
    // this returns, without waiting for its transfer, which stops on its own.
    // Nothing when none runs.
    void cancelItem();
    // True when event is one the window must not act on while busy(): a
    // drag or a double-click on a drop icon.
    bool refusedWhileBusy(QObject *watched, QEvent *event);

signals:
    // Text for the very end of the log.
    void logged(const QString &text);
    // A Text, Image or Zip item has ended: stored or failed, and logged.
    void itemEnded();

private:
    QString destination() const { return m_destination(); }
    void describeIcon(DropIcon *icon);
    void warnIfNoDestination();
    void dropName(const DropData &data);
    void dropText(const DropData &data);
    void dropImage(const DropData &data);
    void dropZip(const DropData &data);
    void fetchItem(CollectionItem item, const QString &source, const QString &itemName);
    void endItem(CollectionItem item, const QString &itemName, bool ok,
                 const FailureReason &failure);

    QWidget *m_window;
    DropStrip &m_strip;
    std::function<QString()> m_destination;
    Collection m_collection;
    ItemDownload *m_fetch = nullptr; // the fetch under way, owned by the window
    // Text1, the hidden text box: the last description as dropped. It is never
    // shown, so no widget holds it; a text box would lay out every text dropped.
    QString m_text1;
};
