#pragma once

// Atomic file writing and copying of regular files: a file appears under its
// name whole or not at all.

#include "base_export.h"
#include "result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace vbase {

// What an atomic writer does with a symbolic link found under the target name.
enum class LinkAtTarget
{
    // The link itself is replaced by the new file; what it pointed to is not
    // touched. For files written into a folder that others may have planted
    // links in (the collected items).
    Replace,
    // The file the link leads to (even a dangling link's target) is replaced;
    // the link stays. For the user's own files (settings, logs), which dotfile
    // managers keep as links.
    Follow,
};

// A file written beside its target and put under the target's name by
// commit(), so no partial file ever appears under that name. Where the file
// system can, the file has no name at all until commit(), so a process killed
// halfway leaves nothing behind; elsewhere it has a short hidden name of the
// form ".NAME.vantrel-partial-MACHINE-PID-XXXXXX" (NAME cut short; MACHINE
// twelve letters for this boot of this machine and its process namespace),
// which RemoveStaleTemporaries finds. Either way every name the file system takes
// can be written. Until commit() succeeds, and after any failure, the target
// is as it was; the destructor removes an uncommitted temporary file.
// Durability: when something already exists under the target name, the data
// reach the disk before the rename, so a crash cannot lose the earlier file;
// a brand-new file is not flushed.
// With LinkAtTarget::Follow, what the links lead to must be a regular file or
// nothing: a FIFO, a device or a socket there (or directly under the name),
// or a chain of links that never ends, makes open() fail and stays as it is.
// Where the system offers no POSIX calls (Windows), QSaveFile does the work:
// every commit flushes, a link under the name is written through whatever
// links says, there are no named temporaries to remove, and appendFile reads
// any regular file the way Qt does.
class BASE_EXPORT AtomicFile
{
public:
    explicit AtomicFile(const QString &path, LinkAtTarget links = LinkAtTarget::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file. False for an empty name, a folder under the
    // name, a missing or unwritable folder.
    bool open();
    // Appends length bytes; false on any failure, which also makes commit() fail.
    bool write(const char *data, qint64 length);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Appends the whole content of the regular file source, read to the end
    // of its data rather than to the size the file system reports, in the
    // kernel where it can. Anything that is not a regular file (FIFO, device,
    // socket, folder) is refused without blocking, as is a file that would
    // block on reading and one on a file system the kernel makes up as it is
    // read (proc, sysfs, debugfs, tracefs), before any byte is read. The file
    // written loses the permission bits that source lacks, but keeps its
    // owner's write permission. Returns the number of bytes
    // appended, -1 on failure (which also makes commit() fail).
    // progress, when given, is called with the bytes appended so far after
    // every step of at most a few MiB; its false stops the copy as a failure.
    qint64 appendFile(const QString &source,
                      const std::function<bool(qint64 copied)> &progress = {});
    // Drops every byte written so far and goes on from the start of the same
    // file, for a transfer whose source sends everything again. False on any
    // failure, which also makes commit() fail.
    bool startOver();
    // Puts the written file under the target name; false when anything failed.
    bool commit();

    // Bytes written so far.
    qint64 size() const;
    // What failed, in the system's words ("cannot write: No space left on
    // device"); empty while nothing failed.
    QString errorString() const;
    // True when the failure was in reading appendFile's source rather than in
    // writing this file.
    bool sourceFailed() const;

private:
    struct Q_DECL_HIDDEN Private;
    std::unique_ptr<Private> d;
};

// Removes from folder the named temporary files that AtomicFile left there in
// processes that have ended (killed before they could clean up). A folder may
// be shared with other machines and process namespaces, whose process ids say
// nothing here: a file whose name names another machine or namespace (or none,
// as earlier versions wrote them) is removed only once nobody has written it
// for a day. Files of processes still running here, and anything that is not
// a regular file, stay. It may take as long as the folder's file system takes
// to answer: never call it on a thread that must stay responsive. Returns how
// many were removed.
BASE_EXPORT int RemoveStaleTemporaries(const QString &folder);

// For tests only: from now on AtomicFile always uses a named temporary file,
// as on a file system that cannot make unnamed ones. Process-wide.
BASE_EXPORT void SetNamedTemporariesForTests(bool named);

// Called with the bytes written so far after each step of a write; false
// stops the write as Cancelled.
using WriteProgress = std::function<bool(qint64 written)>;

// Writes bytes to path through an AtomicFile and replaces path only when
// everything was written; a failure leaves an earlier file as it was. A link
// under the name is replaced itself unless links says it is to be followed.
// Fails as Cancelled ("cancelled") when progress stops it, else as Failed in
// the system's words ("cannot write: No space left on device"). With
// progress, the bytes go in steps of a few MiB, each reported.
BASE_EXPORT Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                        LinkAtTarget links = LinkAtTarget::Replace,
                                        const WriteProgress &progress = {});

// The same for one of the toolkit's files: a failure names what (e.g.
// "component registry") and the path.
BASE_EXPORT Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                        const QString &what,
                                        LinkAtTarget links = LinkAtTarget::Replace);

} // namespace vbase
