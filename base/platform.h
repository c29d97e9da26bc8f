#pragma once

// The only calls into the operating system of what the toolkit and the core
// share.

#include "base_export.h"

#include <QString>

namespace tk {

// The canonical path of the running executable as the system reports it (on
// Linux /proc/self/exe), whatever name or folder the program was started by:
// never resolved against the current folder. Empty when the system cannot
// tell. Needs no QCoreApplication and may be called from any thread.
BASE_EXPORT QString ExecutableFile();

// The folder of ExecutableFile(); empty when that is unknown.
BASE_EXPORT QString ExecutableFolder();

// The canonical path of the executable or shared library whose image holds
// address (any function or static object of it): ExecutableFile() for the
// main program, the file the loader mapped for a library. Empty when it
// cannot be found, and when the loader knows the library only by a relative
// name: never a path relative to the current folder.
BASE_EXPORT QString ModuleFileOf(const void *address);

} // namespace tk

// ---------------------------------------------------------------------------
// Atomic file writing and copying of regular files.

#include <QByteArray>
#include <functional>
#include <memory>

namespace tk {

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

} // namespace tk

// ---- Requests to end the program ------------------------------------------

#include <QObject>
#include <functional>

namespace tk {

// From now on a request to end the process (SIGTERM, SIGINT or SIGHUP on
// Unix) no longer ends it at once: onRequest runs on context's thread, from
// its event loop (requests close together may run it once). When context
// goes, watching stops and a request ends the process again. One watcher at
// a time; a new call replaces the earlier one. False when the requests
// cannot be watched here (the system's default then holds).
BASE_EXPORT bool WatchEndRequests(QObject *context, std::function<void()> onRequest);

} // namespace tk

// ---- Reading regular files ------------------------------------------------

#include "result.h"

#include <QByteArray>

namespace tk {

// The whole content of the regular file at path, a link followed to it;
// fails as Missing for nothing under the name or a link that leads to
// nothing, as Refused for anything that is no regular file or could not be
// read. It never blocks and never reads without end: a FIFO, a device, a socket or a
// folder under the name (or at the end of a link) is Refused without being
// read, as is a file of the kernel's pseudo-file systems (proc, sysfs,
// debugfs, tracefs); the file is opened without waiting for a writer.
BASE_EXPORT Result<QByteArray> ReadRegularFile(const QString &path);

} // namespace tk

// ---- Waiting for input -----------------------------------------------------

namespace tk {

// Waits until the open descriptor (a socket or a pipe) has something to read
// or has been closed by its other end, for at most milliseconds (0: only
// looks). True when it has; false on a timeout and where descriptors cannot
// be waited for so (Windows).
BASE_EXPORT bool WaitForInput(int descriptor, int milliseconds);

} // namespace tk

// ---- Confining a thread's writes ------------------------------------------

#include "result.h"

namespace tk {

// True when the system can confine a thread's writes (Linux 5.13 and later
// with Landlock enabled); ConfineThreadWritesTo does nothing elsewhere.
BASE_EXPORT bool ThreadWriteConfinementOffered();

// From now on the calling thread, and every thread it starts later, can
// create, write, truncate, rename and remove regular files only inside
// folder (its subfolders included), and can make no folder, link, FIFO,
// socket or device node anywhere; reading and running programs stay as they
// were, as do the other threads of the process. It cannot be undone: call it
// on a thread of its own that ends with its task. A folder that cannot be
// opened leaves the thread able to write nowhere. Succeeds without doing
// anything where the system offers no confinement; fails, with the system's
// words, when it offers one that cannot be set up.
BASE_EXPORT Result<> ConfineThreadWritesTo(const QString &folder);

} // namespace tk
