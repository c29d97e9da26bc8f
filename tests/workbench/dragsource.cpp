// A drag source in a process of its own, for drops through the window
// system's drag-and-drop protocol.
//
//   dragsource [--at X,Y] [--text T] [--uri-list URL]... [--octet-stream FILE]
//              [--data TYPE=FILE]... [--actions copy,move,link] [--serve never]
//
// Opens a 120 x 120 pixel window at X,Y (screen pixels, default 600,300) and
// prints "ready" once it is painted. A left-button press and a move beyond the
// drag distance start one drag offering the given data, with the given
// actions allowed (by default copy, move and link, as a browser does; the
// first one named is proposed); it prints "dragging" then. Each answer of a
// target in another process (its XdndStatus) prints "over" and the action
// the target would take, IgnoreAction for a refusal ("over CopyAction").
// When the drag ends it prints "dropped" and the drop action ("dropped
// CopyAction", "dropped IgnoreAction").
// The drop target fetches the data only after that and then says it is done
// (its XdndFinished), which prints "finished". So like a browser the program
// stays until its standard input ends and a target that took the drop is
// done, then exits with 0. With "--serve never" it never hands the data
// over, as a program that stops answering does: every request for them goes
// unanswered. Exits with 2 on bad arguments, 3 when nothing ended within ten
// minutes.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMetaEnum>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void sayAction(const char *what, Qt::DropAction action)
{
    const QByteArray line =
        QByteArray(what) + ' ' + QMetaEnum::fromType<Qt::DropAction>().valueToKey(action);
    say(line.constData());
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// When the program may end: once its input has ended and, when a target
// took the drop, that target is done with the data.
struct Ending
{
    bool inputEnded = false;
    bool targetTookIt = false;
    bool targetDone = false;

    void check() const
    {
        if (inputEnded && (!targetTookIt || targetDone))
            QApplication::exit(0);
    }
};
Ending ending;

// Says each answer a target in another process sends, as the window system
// delivers it: Qt's drag tells of a change of action only, so a second
// answer alike, or a refusal while nothing was accepted, would go unheard.
// Also says when the target is done with a drop.
class AnswerWatch : public QAbstractNativeEventFilter
{
public:
    explicit AnswerWatch(xcb_connection_t *connection)
        : m_status(atomNamed(connection, "XdndStatus")),
          m_finished(atomNamed(connection, "XdndFinished")),
          m_actions{{atomNamed(connection, "XdndActionMove"), Qt::MoveAction},
                    {atomNamed(connection, "XdndActionLink"), Qt::LinkAction}}
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *answer = static_cast<const xcb_client_message_event_t *>(message);
        if (answer->type == m_finished) {
            say("finished");
            ending.targetDone = true;
            ending.check();
            return false;
        }
        if (answer->type != m_status)
            return false;
        // Bit 0 of the flags: the target takes the drop. Any action but
        // move and link counts as a copy, as Qt counts it.
        Qt::DropAction action = Qt::IgnoreAction;
        if (answer->data.data32[1] & 1) {
            action = Qt::CopyAction;
            for (const auto &[atom, named] : m_actions) {
                if (answer->data.data32[4] == atom)
                    action = named;
            }
        }
        sayAction("over", action);
        return false;
    }

private:
    const xcb_atom_t m_status;
    const xcb_atom_t m_finished;
    const std::pair<xcb_atom_t, Qt::DropAction> m_actions[2];
};

class DragSource : public QWidget
{
public:
    DragSource(std::unique_ptr<QMimeData> offer, Qt::DropActions actions, Qt::DropAction proposed)
        : m_offer(std::move(offer)), m_actions(actions), m_proposed(proposed)
    {
        setFixedSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(200, 120, 40));
        if (!m_painted) {
            m_painted = true;
            say("ready");
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_offer || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
            return;
        say("dragging");
        auto *drag = new QDrag(this);
        drag->setMimeData(m_offer.release());
        const Qt::DropAction dropped = drag->exec(m_actions, m_proposed);
        sayAction("dropped", dropped);
        ending.targetTookIt = dropped != Qt::IgnoreAction;
        // Reading blocks, so it waits beside the event loop, which goes on
        // serving the dropped data.
        std::thread([] {
            while (std::fgetc(stdin) != EOF) {
            }
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    ending.inputEnded = true;
                    ending.check();
                },
                Qt::QueuedConnection);
        }).detach();
    }

private:
    std::unique_ptr<QMimeData> m_offer;
    const Qt::DropActions m_actions;
    const Qt::DropAction m_proposed;
    QPoint m_pressedAt;
    bool m_painted = false;
};

// Swallows every X request for the data of a selection, the drag's among
// them, before Qt would answer it.
class NoData : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        constexpr quint8 kSelectionRequest = 30;
        return eventType == "xcb_generic_event_t" &&
               (*static_cast<const quint8 *>(message) & 0x7f) == kSelectionRequest;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fputs("dragsource: needs an X server\n", stderr);
        return 2;
    }
    AnswerWatch answers(x11->connection());
    app.installNativeEventFilter(&answers);

    auto offer = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QPoint at(600, 300);
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Qt::DropAction proposed = Qt::CopyAction;
    bool serves = true;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "dragsource: %s needs a value\n", qPrintable(option));
            return 2;
        }
        const QString value = args.at(++i);
        if (option == QLatin1String("--at")) {
            const QStringList xy = value.split(u',');
            if (xy.size() != 2)
                return 2;
            at = QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        } else if (option == QLatin1String("--text")) {
            offer->setText(value);
        } else if (option == QLatin1String("--uri-list")) {
            urls.append(QUrl(value));
        } else if (option == QLatin1String("--octet-stream")) {
            QFile file(value);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "dragsource: cannot read %s\n", qPrintable(value));
                return 2;
            }
            offer->setData(QStringLiteral("application/octet-stream"), file.readAll());
        } else if (option == QLatin1String("--data")) {
            // Any further type a browser offers, such as text/html or
            // text/x-moz-url, with the bytes of a file.
            const qsizetype equals = value.indexOf(u'=');
            QFile file(value.mid(equals + 1));
            if (equals <= 0 || !file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "dragsource: cannot offer %s\n", qPrintable(value));
                return 2;
            }
            offer->setData(value.left(equals), file.readAll());
        } else if (option == QLatin1String("--actions")) {
            const struct
            {
                const char *name;
                Qt::DropAction action;
            } known[] = {
                {"copy", Qt::CopyAction}, {"move", Qt::MoveAction}, {"link", Qt::LinkAction}};
            actions = {};
            for (const QString &name : value.split(u',')) {
                const auto *found =
                    std::find_if(std::begin(known), std::end(known),
                                 [&](const auto &k) { return name == QLatin1String(k.name); });
                if (found == std::end(known)) {
                    std::fprintf(stderr, "dragsource: unknown action %s\n", qPrintable(name));
                    return 2;
                }
                if (!actions)
                    proposed = found->action;
                actions |= found->action;
            }
        } else if (option == QLatin1String("--serve") && value == QLatin1String("never")) {
            serves = false;
        } else {
            std::fprintf(stderr, "dragsource: unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (!urls.isEmpty())
        offer->setUrls(urls);

    NoData noData;
    if (!serves)
        app.installNativeEventFilter(&noData);
    DragSource window(std::move(offer), actions, proposed);
    window.setWindowTitle(QStringLiteral("dragsource"));
    window.move(at);
    window.show();

    // Never linger when the pointer never comes.
    QTimer::singleShot(10 * 60 * 1000, &app, [] {
        say("timeout");
        QApplication::exit(3);
    });
    return app.exec();
}
