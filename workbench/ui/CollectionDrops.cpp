#include "CollectionDrops.h"

#include "DownloadJob.h"
#include "DropIcon.h"
#include "DropStrip.h"
#include "FailureReason.h"
#include "ItemDownload.h"
#include "WorkbenchAccessible.h"
#include "modSaveTextFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QUrl>

#include <array>

namespace {

// The usual file suffix of the picture format of bytes, such as "png";
// empty when the bytes are no picture.
QString pictureSuffix(const QByteArray &bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (type.name().startsWith(QLatin1String("image/")) && !type.preferredSuffix().isEmpty())
        return type.preferredSuffix();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QImageReader::imageFormat(&buffer)).toLower();
}

bool holdsText(const DropData &data)
{
    return data.hasText;
}

bool holdsPicture(const DropData &data)
{
    return data.hasUrls || !data.pictureBytes.isEmpty();
}

// A file list (a file manager's drag) is no link, whatever text comes with it.
bool decidesLink(const DropData &data)
{
    return data.hasText || data.hasLocalFile();
}

// What each drop icon reads of a drop, in the order it prefers the forms: a
// name and a description are text; a picture is its address, or its bytes
// where no address comes; an archive is a link in text. Nothing else is asked
// for: each question may keep the window waiting on the other program.
struct WantsRow
{
    DropTarget target;
    DropWants wants;
};

const std::array<WantsRow, 4> &wantsTable()
{
    static const std::array<WantsRow, 4> wants{{
        {DropTarget::FileName, {{DropForm::Text}, holdsText}},
        {DropTarget::Text, {{DropForm::Text}, holdsText}},
        {DropTarget::Image, {{DropForm::Urls, DropForm::PictureBytes}, holdsPicture}},
        {DropTarget::Zip, {{DropForm::Urls, DropForm::Text}, decidesLink}},
    }};
    return wants;
}

// What a failed item's icon and the error output say of the failure.
QString reasonText(const FailureReason &failure)
{
    return failure.text.isEmpty() ? QStringLiteral("failed") : failure.text;
}

// A name for one line of the error output or a screen reader's description: a
// dropped text can make an item's name a megabyte long, of which the ends say
// enough.
QString shortenedName(const QString &name)
{
    constexpr qsizetype kEnd = 100;
    if (name.size() <= 2 * kEnd + 1)
        return name;
    return name.left(kEnd) + QChar(0x2026) + name.right(kEnd);
}

} // namespace

CollectionDrops::CollectionDrops(QWidget *window, DropStrip &strip,
                                 std::function<QString()> destination)
    : m_window(window), m_strip(strip), m_destination(std::move(destination))
{
    for (const WantsRow &row : wantsTable()) {
        strip.setWants(row.target, row.wants);
        DropIcon *icon = strip.icon(row.target);
        connect(icon, &DropIcon::changed, this, [this, icon] { describeIcon(icon); });
        describeIcon(icon);
    }
    connect(&strip, &DropStrip::dropped, this, &CollectionDrops::drop);
    connect(&strip, &DropStrip::doubleClicked, this, [this](DropTarget target) {
        if (target == DropTarget::FileName)
            reset();
    });
}

CollectionDrops::~CollectionDrops() = default;

void CollectionDrops::reset()
{
    m_collection.reset();
    m_strip.showNoCollection();
}

bool CollectionDrops::busy() const
{
    return m_strip.busy();
}

void CollectionDrops::cancelItem()
{
    if (m_fetch)
        m_fetch->endNow();
}

void CollectionDrops::describeIcon(DropIcon *icon)
{
    // A dropped text can make the name megabytes long: a screen reader is
    // given its ends, as the error output is.
    const QString words =
        DropIconStateWords(icon->state(), shortenedName(m_collection.baseName()), icon->reason());
    // Each change is announced to a screen reader: only real ones.
    if (words != icon->accessibleDescription())
        icon->setAccessibleDescription(words);
}

void CollectionDrops::announce(DropTarget target)
{
    DropIcon *icon = m_strip.icon(target);
    describeIcon(icon);
    emit announced(icon->accessibleName() + QStringLiteral(": ") + icon->accessibleDescription());
}

void CollectionDrops::drop(DropTarget target, const DropData &data)
{
    switch (target) {
    case DropTarget::FileName:
        dropName(data);
        return;
    case DropTarget::Text:
        dropText(data);
        return;
    case DropTarget::Image:
        dropImage(data);
        return;
    case DropTarget::Zip:
        dropZip(data);
        return;
    }
}

// Every drop begins with this, before it looks at what was dropped. After the
// warning the drop goes on, and its paths then begin with the separator.
void CollectionDrops::warnIfNoDestination()
{
    if (!destination().isEmpty())
        return;
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("No destination path available..."), QMessageBox::Ok, m_window);
    box.exec();
}

void CollectionDrops::dropName(const DropData &data)
{
    warnIfNoDestination();
    if (!data.hasText)
        return;
    const LogEntry entry = m_collection.takeName(data.text);
    m_strip.showCollectionOpen();
    for (const QString &part : entry.parts)
        emit logged(part);
    // Its picture may be the same as before, the name is not.
    describeIcon(m_strip.icon(DropTarget::FileName));
    announce(DropTarget::FileName);
}

void CollectionDrops::dropText(const DropData &data)
{
    warnIfNoDestination();
    if (!data.hasText)
        return;
    m_text1 = data.text;
    m_strip.showHandling(DropTarget::Text);
    const QString itemName = m_collection.textItemName();
    storeItem(
        CollectionItem::Text,
        DownloadJob::writing(TextFileBytes(m_text1), Collection::itemPath(destination(), itemName)),
        itemName);
}

void CollectionDrops::dropImage(const DropData &data)
{
    warnIfNoDestination();
    // A picture dragged from a browser arrives as its address; its bytes are
    // stored only when no address came with them.
    const bool bytesOnly = !data.hasUrls && !data.pictureBytes.isEmpty();
    const QString suffix = bytesOnly ? pictureSuffix(data.pictureBytes) : QString();
    if (!data.hasUrls && suffix.isEmpty())
        return;

    if (bytesOnly) {
        m_strip.showHandling(DropTarget::Image);
        const QString itemName = m_collection.pictureBytesItemName(suffix);
        storeItem(
            CollectionItem::Image,
            DownloadJob::writing(data.pictureBytes, Collection::itemPath(destination(), itemName)),
            itemName);
        return;
    }
    QString source;
    if (!data.urls.isEmpty()) {
        const QUrl &first = data.urls.first();
        // A file: URL naming a host (localhost too) goes to Get_File as it
        // stands, which knows which hosts are this machine; as a local path it
        // would become "//host/...", a local folder on this system.
        source = first.isLocalFile() && first.host().isEmpty() ? first.toLocalFile()
                                                               : first.toString(QUrl::FullyEncoded);
        m_strip.showHandling(DropTarget::Image);
    }
    const QString itemName = m_collection.imageItemName(source);
    const QString target = Collection::itemPath(destination(), itemName);
    if (target.isEmpty()) {
        endItem(CollectionItem::Image, itemName,
                ItemResult::failure(FailureKind::Target, QStringLiteral("no usable file name")));
        return;
    }
    storeItem(CollectionItem::Image, std::make_unique<DownloadJob>(source, target), itemName);
}

void CollectionDrops::dropZip(const DropData &data)
{
    warnIfNoDestination();
    // A file manager offers a file as a URL list of file: URLs with text
    // beside it, a browser a link the same way: a file is no link, whatever
    // text comes with it.
    if (!data.hasText || data.hasLocalFile())
        return;
    const QString &source = data.text;
    m_strip.showHandling(DropTarget::Zip);
    const QString itemName = m_collection.zipItemName(source);
    storeItem(CollectionItem::Zip,
              std::make_unique<DownloadJob>(source, Collection::itemPath(destination(), itemName)),
              itemName);
}

// The drop returns at once; the item ends when its transfer does.
void CollectionDrops::storeItem(CollectionItem item, std::unique_ptr<DownloadJob> job,
                                const QString &itemName)
{
    m_fetch = new ItemDownload(std::move(job), itemName, m_window);
    connect(m_fetch, &ItemDownload::finished, this, [this, item, itemName] {
        const ItemResult result = m_fetch->result();
        // Deleted later: the item is still emitting.
        m_fetch->deleteLater();
        m_fetch = nullptr;
        m_strip.setItemRunning(false);
        emit fetching(false);
        endItem(item, itemName, result);
    });
    m_strip.setItemRunning(true);
    emit fetching(true);
    m_fetch->start();
}

void CollectionDrops::endItem(CollectionItem item, const QString &itemName,
                              const ItemResult &result)
{
    const bool ok = result.ok();
    const QString reason = ok ? QString() : reasonText(result.error());
    const DropTarget target = DropStrip::targetOf(item);
    m_strip.showEnded(target, ok, reason);
    announce(target);
    if (!ok)
        qWarning("Vantrel: %s: %s", qUtf8Printable(shortenedName(itemName)),
                 qUtf8Printable(reason));
    bool completed = false;
    emit logged(m_collection.endItem(item, itemName, ok, &completed));
    if (completed)
        reset();
    emit itemEnded();
}
