#pragma once

// Drops on the workbench window's icons the way the window system delivers
// them, for widget tests on the offscreen platform.

#include "DropIcon.h"
#include "Form1.h"
#include "modIniFile.h"

#include <QApplication>
#include <QByteArray>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHostAddress>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QString>
#include <QTcpServer>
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
    LocalhostFile, // text/uri-list with a file URL naming localhost as its host
    UrlsOnly,      // text/uri-list alone
    EmptyUrlList,  // text/uri-list holding no entry
    RawText,       // text/plain holding bytes as they came, whatever they are
};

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

// A port on 127.0.0.1 that refuses connections: taken from the system, then let go.
inline quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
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

// Drags mime onto the icon the way the window system does: the drag enters,
// and only when the icon took it does the drop follow. The source offers
// actions; a browser offers all three.
inline Answer drag(DropIcon *icon, const QMimeData &mime,
                   Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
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

// A window set-up whose settings file, settingsFile, names destination, as
// the settings give a window its destination at start-up. Empty settings
// file name when the file cannot be written.
inline Form1Setup setupNaming(const QString &destination, const QString &settingsFile)
{
    Form1Setup setup;
    if (WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), destination,
                      settingsFile))
        setup.settingsFile = settingsFile;
    return setup;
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
