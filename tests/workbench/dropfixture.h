#pragma once

// Drops on the workbench window's icons the way the window system delivers
// them, for widget tests on the offscreen platform.

#include "DropIcon.h"
#include "Form1.h"
#include "modIniFile.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace droptest {

// What a browser hands over, by kind of drag.
enum class Drag
{
    SelectedText,  // text/plain
    Link,          // text/uri-list and text/plain, both the address
    Picture,       // text/uri-list and text/plain with the address, the bytes untyped
    PictureBytes,  // the bytes alone, untyped
    LocalFile,     // text/uri-list with a file URL
    ManagedFile,   // a file manager's file: text/uri-list with a file URL, text/plain the same
    LinkAndFile,   // text/uri-list with the address and a file URL, text/plain the address
    LocalhostFile, // text/uri-list with a file URL naming localhost as its host
    UrlsOnly,      // text/uri-list alone
    EmptyUrlList,  // text/uri-list holding no entry
    RawText,       // text/plain holding bytes as they came, whatever they are
};

// The bytes of a small picture in PNG.
inline QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::unique_ptr<QMimeData> browserData(Drag kind, const QString &payload,
                                              const QByteArray &bytes = QByteArray())
{
    auto mime = std::make_unique<QMimeData>();
    switch (kind) {
    case Drag::SelectedText:
        mime->setText(payload);
        break;
    case Drag::Link:
        mime->setUrls({QUrl(payload)});
        mime->setText(payload);
        break;
    case Drag::Picture:
        mime->setUrls({QUrl(payload)});
        mime->setText(payload);
        mime->setData(QStringLiteral("application/octet-stream"), bytes);
        break;
    case Drag::PictureBytes:
        mime->setData(QStringLiteral("application/octet-stream"), bytes);
        break;
    case Drag::LocalFile:
        mime->setUrls({QUrl::fromLocalFile(payload)});
        break;
    case Drag::ManagedFile:
        mime->setUrls({QUrl::fromLocalFile(payload)});
        mime->setText(QUrl::fromLocalFile(payload).toString());
        break;
    case Drag::LinkAndFile:
        mime->setUrls({QUrl(payload), QUrl(QStringLiteral("file:///srv/drops/code.zip"))});
        mime->setText(payload);
        break;
    case Drag::LocalhostFile: {
        QUrl url = QUrl::fromLocalFile(payload);
        url.setHost(QStringLiteral("localhost"));
        mime->setUrls({url});
        break;
    }
    case Drag::UrlsOnly:
        mime->setUrls({QUrl(payload)});
        break;
    case Drag::EmptyUrlList:
        mime->setData(QStringLiteral("text/uri-list"), QByteArray());
        break;
    case Drag::RawText:
        mime->setData(QStringLiteral("text/plain"), bytes);
        break;
    }
    return mime;
}

// What the icon answered to a drag: whether it let the drag in, and the
// action it chose on entry and on the drop.
struct Answer
{
    bool entered = false;
    Qt::DropAction onEntry = Qt::IgnoreAction;
    bool dropped = false;
    Qt::DropAction onDrop = Qt::IgnoreAction;
};

inline constexpr Qt::DropActions browserActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Drags mime onto the icon the way the window system does: the drag enters,
// and only when the icon took it does the drop follow. The source offers
// actions; a browser offers all three. Returns as soon as the drop has been
// answered, while a fetch it started may still run.
inline Answer dragWithoutWaiting(DropIcon *icon, const QMimeData &mime,
                                 Qt::DropActions actions = browserActions)
{
    Answer answer;
    const QPoint centre = icon->rect().center();
    QDragEnterEvent enter(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &enter);
    answer.entered = enter.isAccepted();
    answer.onEntry = enter.dropAction();
    if (!answer.entered)
        return answer;
    QDropEvent drop(QPointF(centre), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &drop);
    answer.dropped = drop.isAccepted();
    answer.onDrop = drop.dropAction();
    return answer;
}

// The same, then waits until the item the drop started has ended.
inline Answer drag(DropIcon *icon, const QMimeData &mime, Qt::DropActions actions = browserActions)
{
    const Answer answer = dragWithoutWaiting(icon, mime, actions);
    if (const auto *form = qobject_cast<const Form1 *>(icon->window())) {
        if (!QTest::qWaitFor([form] { return !form->ItemRunning(); }, 30000))
            qWarning("the item did not end");
    }
    return answer;
}

// A window set-up whose settings file, settingsFile, names destination, as
// the settings give a window its destination at start-up. Empty settings
// file name when the file cannot be written.
inline Form1Setup setupNaming(const QString &destination, const QString &settingsFile)
{
    Form1Setup setup;
    if (WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), destination,
                      settingsFile))
        setup.settingsFile = settingsFile;
    // Exit saves dl.log beside the settings file and ends nothing: the test
    // goes on.
    setup.programFolder = QFileInfo(settingsFile).absolutePath();
    setup.endProgram = [] {};
    return setup;
}

// A window made from setupNaming(destination, settingsFile), shown and
// exposed; null when the settings file cannot be written or the window does
// not appear.
inline std::unique_ptr<Form1> openNaming(const QString &destination, const QString &settingsFile)
{
    Form1Setup setup = setupNaming(destination, settingsFile);
    if (setup.settingsFile.isEmpty())
        return nullptr;
    auto form = std::make_unique<Form1>(std::move(setup));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

// True when the drag was let in.
inline bool dragAndDrop(DropIcon *icon, const QMimeData &mime)
{
    return drag(icon, mime).entered;
}

// Dismisses every message box that comes up modally and remembers what it said.
class MessageBoxWatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        int buttons = 0;
        bool okButton = false;
    };

    MessageBoxWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::dismiss);
        m_timer.start(5);
    }

    QList<Seen> seen;

private:
    void dismiss()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.append({box->windowTitle(), box->text(), int(box->buttons().size()),
                     box->button(QMessageBox::Ok) != nullptr});
        box->accept();
    }

    QTimer m_timer;
};

} // namespace droptest
