// Reading selections and drops of other X clients on a connection of this
// program's own, on a worker thread: Qt's own clipboard asks on the window's
// thread and waits there, request after request, for an owner that may never
// answer. The worker asks only for the forms the reader wants, in its order,
// and gives up once the longest wait is over, whatever the owner does.

#include "OfferReader.h"

#include <QtGui/qtguiglobal.h>

#if defined(VANTREL_HAVE_XCB) && QT_CONFIG(xcb)

#include "BusyCursor.h"
#include "waitforinput.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace offer {

namespace {

using Clock = std::chrono::steady_clock;

// The atoms a transfer names, interned on its own connection.
enum Atom : std::size_t
{
    Targets,
    Utf8String,
    TextAtom,
    PlainUtf8,
    Plain,
    UriList,
    MozUrl,
    Incr,
    ClipboardSelection,
    XdndSelection,
    XdndTypeList,
    TransferProperty,
    AtomCount,
};

constexpr std::array<const char *, AtomCount> kAtomNames{
    "TARGETS",    "UTF8_STRING",   "TEXT",           "text/plain;charset=utf-8",
    "text/plain", "text/uri-list", "text/x-moz-url", "INCR",
    "CLIPBOARD",  "XdndSelection", "XdndTypeList",   "VANTREL_OFFER",
};

// An owner that lists more types than this is taken at its first ones.
constexpr std::size_t kMostTypes = 256;
// Nor does a paste grow without end while the owner keeps sending.
constexpr qsizetype kLargestData = qsizetype(1) << 30;

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;
using Event = Owned<xcb_generic_event_t>;

enum class Source
{
    Primary,
    Clipboard,
    Drop,
};

// One transfer as the window's thread hands it to the worker.
struct Request
{
    QByteArray display;
    // The window the data are for; the transfer's own window is made inside
    // it, where a drag source that goes by the drop's target looks.
    xcb_window_t window = XCB_NONE;
    Source source = Source::Primary;
    // The drop's time (a drag source tells its drops apart by it), or the
    // current time for a paste.
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // A drop's source window, and the types its entry named: the first
    // three, or all of them in its XdndTypeList.
    xcb_window_t dragSource = XCB_NONE;
    std::vector<xcb_atom_t> dropTypes;
    bool dropTypeList = false;
    DropWants wants;
    Clock::time_point deadline;
};

// The worker's side: one connection, one window, one owner asked form by
// form. Every wait for the owner ends at the request's deadline.
class Transfer
{
public:
    explicit Transfer(const Request &request)
        : m_request(request), m_x(xcb_connect(request.display.constData(), nullptr))
    {
    }
    ~Transfer() { xcb_disconnect(m_x); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // False when no connection or no window of its own could be made.
    bool setUp();
    DropData read();

private:
    xcb_atom_t atom(Atom which) const { return m_atoms[which]; }
    bool offered(xcb_atom_t type) const
    {
        return std::find(m_types.cbegin(), m_types.cend(), type) != m_types.cend();
    }
    std::vector<xcb_atom_t> offeredTypes();
    void readText(DropData &data);
    void readUrls(DropData &data);
    void readPictureBytes(DropData &data);
    // The selection converted to target; std::nullopt when the owner refused
    // or did not answer in time.
    std::optional<QByteArray> convert(xcb_atom_t target);
    std::optional<QByteArray> readProperty(xcb_atom_t property);
    std::optional<QByteArray> readIncrementally(xcb_atom_t property);
    Owned<xcb_get_property_reply_t> takeProperty(xcb_window_t window, xcb_atom_t property,
                                                 bool remove);
    // The next event that matches, or none once the deadline has passed.
    template <typename Matches> Event waitFor(Matches matches);

    const Request &m_request;
    xcb_connection_t *const m_x;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    std::vector<xcb_atom_t> m_types;
};

bool Transfer::setUp()
{
    if (xcb_connection_has_error(m_x))
        return false;
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(m_x, 0, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (std::size_t i = 0; i < AtomCount; ++i) {
        const Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(m_x, cookies[i], nullptr)};
        if (!reply)
            return false;
        m_atoms[i] = reply->atom;
    }
    m_window = xcb_generate_id(m_x);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const xcb_void_cookie_t created = xcb_create_window_checked(
        m_x, 0, m_window, m_request.window, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // The window it is for is on another server than this connection's.
    if (const Owned<xcb_generic_error_t> error{xcb_request_check(m_x, created)})
        return false;
    switch (m_request.source) {
    case Source::Primary:
        m_selection = XCB_ATOM_PRIMARY;
        break;
    case Source::Clipboard:
        m_selection = atom(ClipboardSelection);
        break;
    case Source::Drop:
        m_selection = atom(XdndSelection);
        break;
    }
    return true;
}

DropData Transfer::read()
{
    DropData data;
    m_types = offeredTypes();
    for (const DropForm form : m_request.wants.forms) {
        switch (form) {
        case DropForm::Text:
            readText(data);
            break;
        case DropForm::Urls:
            readUrls(data);
            break;
        case DropForm::PictureBytes:
            readPictureBytes(data);
            break;
        }
        if (m_request.wants.satisfiedBy(data) || Clock::now() >= m_request.deadline)
            break;
    }
    return data;
}

std::vector<xcb_atom_t> Transfer::offeredTypes()
{
    std::vector<xcb_atom_t> types;
    const auto fromWords = [&](const char *bytes, qsizetype size) {
        const qsizetype count = std::min<qsizetype>(size / 4, kMostTypes);
        types.resize(std::size_t(count));
        std::memcpy(types.data(), bytes, std::size_t(count) * 4);
    };
    if (m_request.source == Source::Drop) {
        types = m_request.dropTypes;
        if (m_request.dropTypeList) {
            const Owned<xcb_get_property_reply_t> list =
                takeProperty(m_request.dragSource, atom(XdndTypeList), false);
            if (list && list->format == 32)
                fromWords(static_cast<const char *>(xcb_get_property_value(list.get())),
                          xcb_get_property_value_length(list.get()));
        }
    } else if (const std::optional<QByteArray> targets = convert(atom(Targets))) {
        fromWords(targets->constData(), targets->size());
    }
    return types;
}

// In the order Qt's own clipboard prefers them, each with its encoding: the
// types named for UTF-8 first, then Latin-1's, then the bare one.
void Transfer::readText(DropData &data)
{
    enum class Encoding
    {
        Utf8,
        Latin1,
    };
    const struct
    {
        xcb_atom_t type;
        Encoding encoding;
        bool mayEndInNul;
    } kinds[] = {
        {atom(PlainUtf8), Encoding::Utf8, false},  {atom(Utf8String), Encoding::Utf8, true},
        {XCB_ATOM_STRING, Encoding::Latin1, true}, {atom(TextAtom), Encoding::Latin1, true},
        {atom(Plain), Encoding::Utf8, true},
    };
    for (const auto &kind : kinds) {
        if (!offered(kind.type))
            continue;
        std::optional<QByteArray> bytes = convert(kind.type);
        if (!bytes)
            continue;
        if (kind.mayEndInNul && bytes->endsWith('\0'))
            bytes->chop(1);
        data.hasText = true;
        data.text = kind.encoding == Encoding::Utf8 ? QString::fromUtf8(*bytes)
                                                    : QString::fromLatin1(*bytes);
        return;
    }
}

void Transfer::readUrls(DropData &data)
{
    for (const Atom type : {UriList, MozUrl}) {
        if (!offered(atom(type)))
            continue;
        if (const std::optional<QByteArray> list = convert(atom(type))) {
            data.hasUrls = true;
            data.urls = UrlsOfUriList(*list, type == MozUrl);
            return;
        }
    }
}

// The pictures go by the names of the types, which only the server knows:
// asked for all at once, and only when pictures are wanted.
void Transfer::readPictureBytes(DropData &data)
{
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(m_types.size());
    for (const xcb_atom_t type : m_types)
        cookies.push_back(xcb_get_atom_name(m_x, type));
    QList<QByteArray> names;
    std::vector<xcb_atom_t> named;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const Owned<xcb_get_atom_name_reply_t> reply{
            xcb_get_atom_name_reply(m_x, cookies[i], nullptr)};
        if (!reply)
            continue;
        names.append(QByteArray(xcb_get_atom_name_name(reply.get()),
                                xcb_get_atom_name_name_length(reply.get())));
        named.push_back(m_types[i]);
    }
    data.pictureBytes = PictureBytesOf(names, [&](const QByteArray &name) {
        return convert(named[std::size_t(names.indexOf(name))]).value_or(QByteArray());
    });
}

std::optional<QByteArray> Transfer::convert(xcb_atom_t target)
{
    if (Clock::now() >= m_request.deadline)
        return std::nullopt;
    xcb_convert_selection(m_x, m_window, m_selection, target, atom(TransferProperty),
                          m_request.time);
    xcb_flush(m_x);
    const Event answer = waitFor([this](const xcb_generic_event_t *event) {
        return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t *>(event)->requestor == m_window;
    });
    if (!answer)
        return std::nullopt;
    const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(answer.get());
    if (notify->property == XCB_NONE)
        return std::nullopt;
    return readProperty(notify->property);
}

std::optional<QByteArray> Transfer::readProperty(xcb_atom_t property)
{
    const Owned<xcb_get_property_reply_t> reply = takeProperty(m_window, property, true);
    // Said to be there, but is not: taken as a refusal.
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    if (reply->type == atom(Incr))
        return readIncrementally(property);
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// A large transfer comes piece by piece: each time the owner has put a piece
// on the property, it is taken off, which asks for the next; an empty piece
// ends it. Taking the INCR marker off started it.
std::optional<QByteArray> Transfer::readIncrementally(xcb_atom_t property)
{
    QByteArray all;
    for (;;) {
        const Event piece = waitFor([&](const xcb_generic_event_t *event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return change->window == m_window && change->atom == property &&
                   change->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!piece)
            return std::nullopt;
        const Owned<xcb_get_property_reply_t> reply = takeProperty(m_window, property, true);
        if (!reply || reply->type == XCB_NONE)
            continue;
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0)
            return all;
        if (all.size() + length > kLargestData)
            return std::nullopt;
        all.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }
}

Owned<xcb_get_property_reply_t> Transfer::takeProperty(xcb_window_t window, xcb_atom_t property,
                                                       bool remove)
{
    return Owned<xcb_get_property_reply_t>{
        xcb_get_property_reply(m_x,
                               xcb_get_property(m_x, remove, window, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr)};
}

template <typename Matches> Event Transfer::waitFor(Matches matches)
{
    for (;;) {
        while (Event event{xcb_poll_for_event(m_x)}) {
            if (matches(event.get()))
                return event;
        }
        if (xcb_connection_has_error(m_x))
            return {};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_request.deadline - Clock::now());
        if (left.count() <= 0)
            return {};
        vbase::WaitForInput(xcb_get_file_descriptor(m_x), int(left.count()));
    }
}

// What a transfer's worker leaves for the window's thread.
struct Outcome
{
    std::mutex mutex;
    bool done = false;
    bool usable = false; // a connection and a window of its own could be made
    DropData data;
};

// Starts request on a thread of its own, which ends by the request's
// deadline whatever the owner does, and is never waited for. nullptr when no
// thread could be started.
std::shared_ptr<Outcome> start(Request request)
{
    auto outcome = std::make_shared<Outcome>();
    try {
        std::thread([outcome, request = std::move(request)] {
            Transfer transfer(request);
            const bool usable = transfer.setUp();
            DropData data = usable ? transfer.read() : DropData();
            const std::lock_guard lock(outcome->mutex);
            outcome->usable = usable;
            outcome->data = std::move(data);
            outcome->done = true;
        }).detach();
    } catch (...) {
        return nullptr;
    }
    return outcome;
}

// How often the window's thread looks whether the worker is done.
constexpr std::chrono::milliseconds kLookEvery{10};
// How much longer than the worker's own deadline the window's thread waits,
// should the worker be held up by the server itself.
constexpr std::chrono::milliseconds kGrace{500};

int g_reading = 0;

// For as long as it lives a read is under way: the busy cursor is shown.
class ReadingNow
{
public:
    ReadingNow() { ++g_reading; }
    ~ReadingNow() { --g_reading; }
    ReadingNow(const ReadingNow &) = delete;
    ReadingNow &operator=(const ReadingNow &) = delete;

private:
    BusyCursor m_busy;
};

// The X connection of Qt's own, when the program runs on X.
xcb_connection_t *qtConnection()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// What the window's thread fills in of every request.
std::optional<Request> requestFor(QWidget *window, const DropWants &wants)
{
    const QByteArray display = qgetenv("DISPLAY");
    const WId id = window ? window->window()->effectiveWinId() : 0;
    if (!qtConnection() || display.isEmpty() || id == 0)
        return std::nullopt;
    Request request;
    request.display = display;
    request.window = xcb_window_t(id);
    request.wants = wants;
    request.deadline = Clock::now() + kLongestWait;
    return request;
}

// Sees the drag-and-drop messages other clients send to this program's
// windows before Qt handles them: which types a drag that enters offers, and
// the time of its drop, which a transfer of the drop's data must name.
class DropWatch : public QAbstractNativeEventFilter
{
public:
    struct Drop
    {
        xcb_window_t target = XCB_NONE;
        xcb_window_t source = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        std::vector<xcb_atom_t> types;
        bool typeList = false;
    };

    explicit DropWatch(xcb_connection_t *x) : m_x(x)
    {
        static constexpr std::array<const char *, 2> names{"XdndEnter", "XdndDrop"};
        for (std::size_t i = 0; i < names.size(); ++i)
            m_cookies[i] = xcb_intern_atom(m_x, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_flush(m_x);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->format != 32 || !learnAtoms())
            return false;
        const uint32_t *words = client->data.data32;
        if (client->type == m_enter) {
            m_entered = Drop{client->window, words[0], XCB_CURRENT_TIME, {}, (words[1] & 1) != 0};
            for (int i = 2; i <= 4; ++i) {
                if (words[i] != XCB_NONE)
                    m_entered.types.push_back(words[i]);
            }
        } else if (client->type == m_drop) {
            m_dropped = m_entered.source == words[0] ? m_entered : Drop{{}, words[0], {}, {}, true};
            m_dropped->target = client->window;
            m_dropped->time = words[2];
            // Qt delivers the drop before it looks at its next event; a drop
            // it did not deliver to a drop event is not there for the next.
            QTimer::singleShot(0, qApp, [this] { m_dropped.reset(); });
        }
        return false;
    }

    // The drop on window being delivered, if one came from another client.
    std::optional<Drop> take(xcb_window_t window)
    {
        if (!m_dropped || m_dropped->target != window)
            return std::nullopt;
        return std::exchange(m_dropped, std::nullopt);
    }

private:
    bool learnAtoms()
    {
        if (m_enter == XCB_NONE) {
            const Owned<xcb_intern_atom_reply_t> enter{
                xcb_intern_atom_reply(m_x, m_cookies[0], nullptr)};
            const Owned<xcb_intern_atom_reply_t> drop{
                xcb_intern_atom_reply(m_x, m_cookies[1], nullptr)};
            if (!enter || !drop)
                return false;
            m_enter = enter->atom;
            m_drop = drop->atom;
        }
        return true;
    }

    xcb_connection_t *const m_x;
    std::array<xcb_intern_atom_cookie_t, 2> m_cookies{};
    xcb_atom_t m_enter = XCB_NONE;
    xcb_atom_t m_drop = XCB_NONE;
    Drop m_entered;
    std::optional<Drop> m_dropped;
};

DropWatch *g_dropWatch = nullptr;

// Waits beside the event loop for a paste's worker, then hands its result
// on; goes with its context.
class PasteWait : public QObject
{
public:
    PasteWait(std::shared_ptr<Outcome> outcome, QClipboard::Mode mode, DropWants wants,
              QObject *context, std::function<void(const DropData &)> done)
        : QObject(context), m_outcome(std::move(outcome)), m_mode(mode), m_wants(std::move(wants)),
          m_done(std::move(done))
    {
        m_giveUp.start();
        connect(&m_look, &QTimer::timeout, this, &PasteWait::look);
        m_look.start(kLookEvery);
    }

private:
    void look()
    {
        bool done = false;
        bool usable = false;
        std::optional<DropData> data;
        {
            const std::lock_guard lock(m_outcome->mutex);
            done = m_outcome->done;
            usable = m_outcome->usable;
            if (done && usable)
                data = m_outcome->data;
        }
        if (done && !usable) {
            // No connection of its own: Qt's clipboard reads it, waiting.
            const QMimeData *mime = QGuiApplication::clipboard()->mimeData(m_mode);
            data = mime ? DropData::fromMimeData(*mime, m_wants) : DropData();
        } else if (!done && m_giveUp.hasExpired((kLongestWait + kGrace).count())) {
            data = DropData();
        }
        if (!data)
            return;
        m_look.stop();
        const auto deliver = std::move(m_done);
        deleteLater();
        // Ends the read first: what deliver does may start the next one.
        m_reading.reset();
        deliver(*data);
    }

    std::shared_ptr<Outcome> m_outcome;
    const QClipboard::Mode m_mode;
    const DropWants m_wants;
    std::function<void(const DropData &)> m_done;
    std::optional<ReadingNow> m_reading{std::in_place};
    QTimer m_look;
    QElapsedTimer m_giveUp;
};

} // namespace

void WatchDrops()
{
    if (g_dropWatch)
        return;
    xcb_connection_t *x = qtConnection();
    if (!x)
        return;
    // Lives as long as the process: Qt may hand it events until the end.
    g_dropWatch = new DropWatch(x);
    QCoreApplication::instance()->installNativeEventFilter(g_dropWatch);
}

bool Reading()
{
    return g_reading > 0;
}

std::optional<DropData> ReadDrop(QWidget *window, const DropWants &wants)
{
    if (!g_dropWatch)
        return std::nullopt;
    std::optional<Request> request = requestFor(window, wants);
    if (!request)
        return std::nullopt;
    std::optional<DropWatch::Drop> drop = g_dropWatch->take(request->window);
    if (!drop)
        return std::nullopt;
    request->source = Source::Drop;
    request->time = drop->time;
    request->dragSource = drop->source;
    request->dropTypes = std::move(drop->types);
    request->dropTypeList = drop->typeList;
    const std::shared_ptr<Outcome> outcome = start(std::move(*request));
    if (!outcome)
        return std::nullopt;

    // The drop stays open until its data are in, as the drag source expects,
    // and the window is served meanwhile. A request to end the program ends
    // this loop too.
    const ReadingNow reading;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        const std::lock_guard lock(outcome->mutex);
        if (outcome->done)
            loop.quit();
    });
    look.start(kLookEvery);
    QTimer::singleShot(kLongestWait + kGrace, &loop, &QEventLoop::quit);
    loop.exec();

    const std::lock_guard lock(outcome->mutex);
    if (outcome->done && !outcome->usable)
        return std::nullopt;
    return outcome->done ? outcome->data : DropData();
}

bool ReadSelection(QClipboard::Mode mode, QWidget *window, const DropWants &wants, QObject *context,
                   std::function<void(const DropData &)> done)
{
    if (mode != QClipboard::Selection && mode != QClipboard::Clipboard)
        return false;
    std::optional<Request> request = requestFor(window, wants);
    if (!request)
        return false;
    request->source = mode == QClipboard::Selection ? Source::Primary : Source::Clipboard;
    std::shared_ptr<Outcome> outcome = start(std::move(*request));
    if (!outcome)
        return false;
    new PasteWait(std::move(outcome), mode, wants, context, std::move(done));
    return true;
}

} // namespace offer

#endif
