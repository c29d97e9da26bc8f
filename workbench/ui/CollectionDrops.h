#pragma once

#include "Collection.h"
#include "FailureReason.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DownloadJob;
class DropIcon;
class DropStrip;
enum class DropTarget;
class ItemDownload;
class QWidget;
struct DropData;

// What the drop strip's drops do to the current collection: a name opens it,
// a text or a picture given as bytes is written, a picture or an archive is
// fetched, each beside the window, and each item ends stored or failed, on
// its icon and in the log. A drop that finds no destination warns first, then
// goes on. One item is stored at a time; meanwhile the icons refuse drags.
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

    // True while an item is being written or fetched.
    bool itemRunning() const { return m_fetch != nullptr; }
    // True while an item is written or fetched, or a drop or paste is being
    // read: the window then takes no other drop, paste or double-click, and
    // no command but Exit.
    bool busy() const;
    // Ends a running item at once as a failure, handled and logged before
    // this returns, without waiting for its transfer, which stops on its own.
    // Nothing when none runs.
    void cancelItem();

signals:
    // Text for the very end of the log.
    void logged(const QString &text);
    // A Text, Image or Zip item has ended: stored or failed, and logged.
    void itemEnded();
    // A picture or an archive began to be fetched (true), or its fetch ended
    // (false, before the item's end is shown).
    void fetching(bool running);
    // What became of a drop, for a screen reader to say at once: the icon's
    // name and its state in words ("Zip: done", "Image: failed: ...").
    void announced(const QString &words);

private:
    QString destination() const { return m_destination(); }
    void describeIcon(DropIcon *icon);
    void announce(DropTarget target);
    void warnIfNoDestination();
    void drop(DropTarget target, const DropData &data);
    void dropName(const DropData &data);
    void dropText(const DropData &data);
    void dropImage(const DropData &data);
    void dropZip(const DropData &data);
    void storeItem(CollectionItem item, std::unique_ptr<DownloadJob> job, const QString &itemName);
    void endItem(CollectionItem item, const QString &itemName, const ItemResult &result);

    QWidget *m_window;
    DropStrip &m_strip;
    std::function<QString()> m_destination;
    Collection m_collection;
    ItemDownload *m_fetch = nullptr; // the item under way, owned by the window
    // Text1, the hidden text box: the last description as dropped. It is never
    // shown, so no widget holds it; a text box would lay out every text dropped.
    QString m_text1;
};
