/*
 * Writes a file through a QSaveFile, so the target changes only when commit() succeeds. open()
 * settles the target and creates the QSaveFile, and write(), appendFile() and startOver() then
 * work on it. They share one failure flag: once it is set, they and commit() refuse to go on, and
 * no method clears it. So open() has to come first, since even a write() made too early sets the
 * flag for good.
 */
#include "atomicfile.h"

#include "atomicfile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// AtomicFile where there are no POSIX calls: QSaveFile, which flushes on every
// commit and writes through a link under the target name whatever links says.
// Built on other systems, and on Unix into the test that checks it.
#if !defined(Q_OS_UNIX) || defined(VBASE_PORTABLE_ATOMIC_FILE)

namespace vbase {

void SetNamedTemporariesForTests(bool) {}

int RemoveStaleTemporaries(const QString &)
{
    return 0;
}

struct AtomicFile::Private
{
    QString path;
    LinkAtTarget links;
    // Null until open() has passed its name and folder checks. It stays set when QSaveFile::open()
    // fails, so the other methods test failed as well as this pointer.
    std::unique_ptr<QSaveFile> file;
    qint64 written = 0;
    bool failed = false;
    bool sourceFailed = false;
    QString error;

    bool fail(const QString &what)
    {
        failed = true;
        // The first message is kept: after a failed write(), commit() also ends here, but
        // errorString() still tells why the write failed.
        if (error.isEmpty())
            error = what;
        return false;
    }
    qint64 failSource(const QString &what)
    {
        sourceFailed = true;
        fail(what);
        return -1;
    }
};

AtomicFile::AtomicFile(const QString &path, LinkAtTarget links) : d(std::make_unique<Private>())
{
    d->path = path;
    d->links = links;
}

// Destroying a QSaveFile that was not committed discards its temporary file, so nothing has to be
// cleaned up here.
AtomicFile::~AtomicFile() = default;

bool AtomicFile::open()
{
    if (d->path.isEmpty())
        return d->fail(QStringLiteral("cannot create: no file name"));
    const QString target =
        d->links == LinkAtTarget::Follow ? detail::FollowLinks(d->path) : d->path;
    if (QFileInfo(target).isDir())
        return d->fail(QStringLiteral("cannot create: a folder has that name"));
    d->file = std::make_unique<QSaveFile>(target);
    if (!d->file->open(QIODevice::WriteOnly))
        return d->fail(QStringLiteral("cannot create: ") + d->file->errorString());
    return true;
}

bool AtomicFile::write(const char *data, qint64 length)
{
    if (!d->file || d->failed)
        return d->fail(QStringLiteral("cannot write: the file is not open"));
    // A short write counts as a failure too, and written then stays as it was.
    if (d->file->write(data, length) != length)
        return d->fail(QStringLiteral("cannot write: ") + d->file->errorString());
    d->written += length;
    return true;
}

qint64 AtomicFile::appendFile(const QString &source,
                              const std::function<bool(qint64 copied)> &progress)
{
    if (!d->file || d->failed) {
        d->fail(QStringLiteral("cannot write: the file is not open"));
        return -1;
    }
    QFile in(source);
    if (!QFileInfo(source).isFile())
        return d->failSource(QStringLiteral("cannot copy: not a regular file"));
    if (!in.open(QIODevice::ReadOnly))
        return d->failSource(QStringLiteral("cannot read: ") + in.errorString());
    qint64 copied = 0;
    for (;;) {
        const QByteArray chunk = in.read(1024 * 1024);
        // An empty chunk means either the end of the data or a read error; only error() tells them
        // apart.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return d->failSource(QStringLiteral("cannot read: ") + in.errorString());
            break;
        }
        // write() adds each chunk to written and records its own failure, so sourceFailed stays
        // false here.
        if (!write(chunk))
            return -1;
        copied += chunk.size();
        // A source of 2.5 MiB is reported as 1048576, 2097152 and 2621440 bytes. A false sets the
        // failure flag, so commit() cannot publish the partial copy.
        if (progress && !progress(copied)) {
            d->fail(QStringLiteral("stopped"));
            return -1;
        }
    }
    return copied;
}

bool AtomicFile::startOver()
{
    if (!d->file || d->failed)
        return d->fail(QStringLiteral("cannot write: the file is not open"));
    if (!d->file->seek(0) || !d->file->resize(0))
        return d->fail(QStringLiteral("cannot start over: ") + d->file->errorString());
    // Reset only after both the seek and the truncation worked, so that size() matches the emptied
    // file.
    d->written = 0;
    return true;
}

bool AtomicFile::commit()
{
    if (!d->file || d->failed)
        return d->fail(QStringLiteral("cannot commit: nothing was written"));
    if (!d->file->commit())
        return d->fail(QStringLiteral("cannot replace the file: ") + d->file->errorString());
    return true;
}

qint64 AtomicFile::size() const
{
    return d->written;
}

QString AtomicFile::errorString() const
{
    return d->error;
}

bool AtomicFile::sourceFailed() const
{
    return d->sourceFailed;
}

} // namespace vbase

#endif
