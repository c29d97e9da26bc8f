#pragma once

// A small HTTP server on 127.0.0.1 for the workbench's download tests, with
// one fixed answer per path.

#include "testtls.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace testhttp {

// Holds a NUL and a byte that is no text, which a download must keep.
inline constexpr char kBodyBytes[] = "the archive's bytes\r\n\0\xFF end";
inline const QByteArray kBody(kBodyBytes, sizeof kBodyBytes - 1);

// Larger than any single buffer curl hands over, with a pattern that shows a
// lost or repeated chunk.
inline QByteArray bigBody()
{
    QByteArray bytes(1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31) % 251);
    return bytes;
}

inline QByteArray response(const QByteArray &status, const QByteArray &body,
                           const QByteArray &extraHeaders = QByteArray())
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

inline QByteArray redirect(const QByteArray &location)
{
    return response("302 Found", QByteArray(), "Location: " + location + "\r\n");
}

// A port on 127.0.0.1 that refuses every connection for as long as this
// object lives. A socket is bound to it and never listens: no other
// listener on the machine can be given the port meanwhile, as it could be
// given one that was taken and let go. port() is 0 when none could be bound.
class ClosedPort
{
public:
    ClosedPort()
    {
        // A socket that never connects asks no proxy: the system's lookup
        // would start a thread of Qt's for nothing.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

// Sends curl's requests straight to the local server, whatever proxies the
// environment names.
inline void bypassProxies()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                             "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

// Sends every request curl makes, whatever its scheme and host, to the
// server on port as its proxy: an address made up by a fuzzer still only
// reaches 127.0.0.1.
inline void proxyEverythingTo(quint16 port)
{
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(port);
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                             "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
}

// A server configuration over TLS with a certificate for 127.0.0.1 that no
// authority vouches for, made with openssl in folder; nullopt when openssl
// fails.
inline std::optional<QSslConfiguration> selfSignedTls(const QString &folder)
{
    if (!testtls::makeSelfSigned(folder, QStringLiteral("certificate"),
                                 QStringLiteral("127.0.0.1")))
        return std::nullopt;
    const QSslConfiguration configuration =
        testtls::serverConfiguration(folder, QStringLiteral("certificate"));
    if (configuration.isNull())
        return std::nullopt;
    return configuration;
}

// Runs in a thread of its own, since Get_File blocks the test's thread, and
// remembers what it saw. Paths:
//   /ok, /o%20k     200 with kBody        /big          200 with bigBody()
//   /notfound       404 with a page       /servererror  500 with a page
//   /nocontent      204                   /empty        200 with no body
//   /notmodified    304                   /redirect     302 to /ok
//   /redirectbody   302 to /big, with a page of its own, the connection kept
//   /nocode         a status line without a code, which curl takes for 200
//   /longcode       200, then a line like a status line whose code has
//                   eleven digits, which curl takes for a header
//   /hop/N          N redirects, then /ok /loop         302 to itself, for ever
//   /tofile         302 to the URL given to setFileRedirect()
//   /oddphrase      410 with a phrase of its own that holds a tab and a soft hyphen
//   /nophrase       403 with no reason phrase, as HTTP/2 answers
//   /short          promises 1000 bytes, sends 10 and closes
//   /stall          sends the headers of 1000 bytes, then nothing
//   /slow           promises slowBodySize bytes and sends 100 every 20 ms,
//                   for as long as the client stays
//   /slowunsized    the same without a Content-Length: the total is unknown
//   /held           sends the headers and 10 bytes of 1000, the rest only
//                   once releaseHeld() is called
//   /cut/KIND       bigBody(), its connection cut after kCutAt bytes of the
//                   body, then what KIND says (cutAnswer()); range requests
//                   honoured with 206 as a server does, unless KIND says not
//   a path given to setAnswer()         200 with its body
//   anything else   404 with no body
// A request through a proxy (an absolute address) is answered by its path.
class TestHttpServer : public QThread
{
public:
    static constexpr qint64 slowBodySize = 100 * 1000 * 1000;

    TestHttpServer() = default;
    // The same answers over TLS with tls.
    explicit TestHttpServer(const QSslConfiguration &tls) : m_tls(tls) {}
    ~TestHttpServer() override { stop(); }

    bool startListening()
    {
        start();
        m_port = m_ready.get_future().get();
        return m_port != 0;
    }
    void stop()
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    int requests() const { return m_requests.load(); }
    QByteArray lastUserAgent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_userAgent;
    }
    void setFileRedirect(const QByteArray &url)
    {
        QMutexLocker lock(&m_mutex);
        m_fileRedirect = url;
    }
    // From now on every request is answered with the bytes reply gives for
    // its path, instead of the fixed answers; the paths seen so far are
    // forgotten.
    using ReplyFunction = std::function<QByteArray(const QByteArray &path)>;
    void setReplyFunction(ReplyFunction reply)
    {
        QMutexLocker lock(&m_mutex);
        m_replyFunction = std::move(reply);
        m_paths.clear();
    }
    // The paths asked for since setReplyFunction, in order.
    QList<QByteArray> paths() const
    {
        QMutexLocker lock(&m_mutex);
        return m_paths;
    }
    // Sends the rest of every /held answer, and of those asked for later at once.
    void releaseHeld()
    {
        QMutexLocker lock(&m_mutex);
        m_released = true;
        if (m_context)
            QMetaObject::invokeMethod(m_context, [this] { sendHeld(); });
    }
    // From now on path (such as "/files/code.zip") answers 200 with body.
    void setAnswer(const QByteArray &path, const QByteArray &body)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, body);
    }

    // Where a /cut/ answer's first connection breaks off, in bytes of its body.
    static constexpr qsizetype kCutAt = 300000;
    // The resource of /cut/etagchanges and /cut/etagchangesignored after
    // their first answer: as long as bigBody(), every byte another.
    static QByteArray changedBody()
    {
        QByteArray bytes = bigBody();
        for (char &c : bytes)
            c = char(~uchar(c));
        return bytes;
    }
    // What each request for a /cut/ path asked for, in order: "whole", or
    // its Range and If-Range ("bytes=300000- if \"v1\""); and when it came,
    // in milliseconds since the server started.
    QList<QByteArray> cutRequests(const QByteArray &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_cutRequests.value(path);
    }
    QList<qint64> cutRequestTimes(const QByteArray &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_cutTimes.value(path);
    }
    // Every /cut/ path answers as if it had never been asked.
    void forgetCuts()
    {
        QMutexLocker lock(&m_mutex);
        m_cutRequests.clear();
        m_cutTimes.clear();
    }

protected:
    void run() override
    {
        std::unique_ptr<QTcpServer> owned;
        if (m_tls) {
            auto tlsServer = std::make_unique<QSslServer>();
            tlsServer->setSslConfiguration(*m_tls);
            owned = std::move(tlsServer);
        } else {
            owned = std::make_unique<QTcpServer>();
        }
        QTcpServer &server = *owned;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_ready.set_value(0);
            return;
        }
        const auto serveAll = [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        };
        // A TLS connection is pending only once its handshake is done.
        QObject::connect(&server, &QTcpServer::newConnection, &server, serveAll);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, serveAll);
        {
            QMutexLocker lock(&m_mutex);
            m_context = &server;
        }
        m_clock.start();
        m_ready.set_value(server.serverPort());
        exec();
        QMutexLocker lock(&m_mutex);
        m_context = nullptr;
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> lines = received->left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            {
                QMutexLocker lock(&m_mutex);
                for (const QByteArray &line : lines) {
                    if (line.toLower().startsWith("user-agent:"))
                        m_userAgent = line.mid(11).trimmed();
                }
            }
            ++m_requests;
            QByteArray path = requestLine.value(1);
            if (const qsizetype scheme = path.indexOf("://"); scheme >= 0) {
                const qsizetype slash = path.indexOf('/', scheme + 3);
                path = slash < 0 ? QByteArray("/") : path.mid(slash);
            }
            {
                QMutexLocker lock(&m_mutex);
                if (m_replyFunction) {
                    m_paths.append(path);
                    socket->write(m_replyFunction(path));
                    socket->disconnectFromHost();
                    return;
                }
            }
            if (path == "/held") {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                              QByteArray(10, 'h'));
                m_held.append(socket);
                QMutexLocker lock(&m_mutex);
                if (m_released)
                    sendHeld();
                return;
            }
            if (path.startsWith("/cut/")) {
                bool keepOpen = false;
                socket->write(cutAnswer(path, lines, keepOpen));
                if (!keepOpen)
                    socket->disconnectFromHost();
                return;
            }
            if (path == "/stall") {
                // The connection stays open and silent until the client gives up.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                return;
            }
            if (path == "/slow" || path == "/slowunsized") {
                const QByteArray length =
                    path == "/slow" ? "Content-Length: " + QByteArray::number(slowBodySize) + "\r\n"
                                    : QByteArray("Connection: close\r\n");
                socket->write("HTTP/1.1 200 OK\r\n" + length + "\r\n" + QByteArray(1000, 's'));
                auto *trickle = new QTimer(socket);
                QObject::connect(trickle, &QTimer::timeout, socket,
                                 [socket] { socket->write(QByteArray(100, 's')); });
                trickle->start(20);
                return;
            }
            socket->write(answer(path));
            socket->disconnectFromHost();
        });
    }

    // On the server's thread.
    void sendHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {})) {
            if (!socket)
                continue;
            socket->write(QByteArray(990, 'h'));
            socket->disconnectFromHost();
        }
    }

    QByteArray answer(const QByteArray &path)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (const auto set = m_answers.constFind(path); set != m_answers.cend())
                return response("200 OK", *set);
        }
        if (path == "/ok" || path == "/o%20k")
            return response("200 OK", kBody);
        if (path == "/big")
            return response("200 OK", bigBody());
        if (path == "/notfound")
            return response("404 Not Found", "<html>error page</html>");
        if (path == "/nophrase")
            return response("403", "<html>error page</html>");
        if (path == "/oddphrase")
            return response("410 Long gone,\tsor\xADry", "<html>error page</html>");
        if (path == "/servererror")
            return response("500 Internal Server Error", "<html>error page</html>");
        if (path == "/nocontent")
            return "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
        if (path == "/empty")
            return response("200 OK", QByteArray());
        if (path == "/notmodified")
            return "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n";
        if (path == "/redirect")
            return redirect("/ok");
        if (path == "/nocode")
            return "HTTP/'. 0 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        if (path == "/longcode")
            return "HTTP/1.1 200 OK\r\nHTTP/1.1 20066666666 OK: x\r\nContent-Length: 5\r\n"
                   "Connection: close\r\n\r\nhello";
        if (path == "/redirectbody")
            // Without "Connection: close" curl reads the page before it follows.
            return "HTTP/1.1 302 Found\r\nContent-Length: 5\r\nLocation: /big\r\n\r\nmoved";
        if (path == "/loop")
            return redirect("/loop");
        if (path == "/tofile") {
            QMutexLocker lock(&m_mutex);
            return redirect(m_fileRedirect);
        }
        if (path.startsWith("/hop/")) {
            const int hops = path.mid(5).toInt();
            return hops > 0 ? redirect("/hop/" + QByteArray::number(hops - 1))
                            : response("200 OK", kBody);
        }
        if (path == "/short") {
            return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" +
                   kBody.left(10);
        }
        return response("404 Not Found", QByteArray());
    }

    // The n-th answer (from 0) to a request for /cut/KIND, for the range it
    // asks for ("bytes=N-", or empty) bound to ifRange:
    // The connection is closed after it, unless keepOpen comes back true.
    //   etag          ETag "v1"; then as a server answers ranges
    //   stall         the same, but its first connection falls silent
    //                 instead of closing
    //   lastmodified  the same with only a Last-Modified
    //   none          no validator; then the whole body
    //   range200      ETag "v1"; ranges answered with the whole body (200)
    //   wrongrange    ETag "v1"; ranges answered from 100 bytes earlier than asked
    //   etagchanges   then changedBody() with ETag "v2", ranges as a server does
    //   etagchangesignored   the same, but a range of it sent whatever If-Range says
    //   503           ETag "v1"; then one 503 asking for 20 s, then ranges
    //   wait          ETag "v1"; then always 503 asking for 30 s
    //   404           ETag "v1"; then 404
    QByteArray cutAnswer(const QByteArray &path, const QList<QByteArray> &lines, bool &keepOpen)
    {
        QByteArray range;
        QByteArray ifRange;
        for (const QByteArray &line : lines) {
            const QByteArray lower = line.toLower();
            if (lower.startsWith("range:"))
                range = line.mid(6).trimmed();
            else if (lower.startsWith("if-range:"))
                ifRange = line.mid(9).trimmed();
        }
        qsizetype n = 0;
        {
            QMutexLocker lock(&m_mutex);
            QList<QByteArray> &seen = m_cutRequests[path];
            n = seen.size();
            seen.append(range.isEmpty() ? QByteArray("whole") : range + " if " + ifRange);
            m_cutTimes[path].append(m_clock.elapsed());
        }
        const QByteArray kind = path.mid(5);
        const QByteArray v1 = "\"v1\"";
        const QByteArray date = "Wed, 21 Oct 2015 07:28:00 GMT";
        const QByteArray body = bigBody();
        if (n == 0) {
            keepOpen = kind == "stall";
            const QByteArray validator = kind == "none" ? QByteArray()
                                         : kind == "lastmodified"
                                             ? "Last-Modified: " + date + "\r\n"
                                             : "ETag: " + v1 + "\r\n";
            return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n" + validator + "\r\n" + body.left(kCutAt);
        }
        // From where a range request asks for; -1 when it asks for none.
        qint64 from = -1;
        if (range.startsWith("bytes=") && range.endsWith('-'))
            from = range.mid(6).chopped(1).toLongLong();
        const auto part = [](const QByteArray &whole, qint64 first, const QByteArray &headers) {
            return response("206 Partial Content", whole.mid(first),
                            "Content-Range: bytes " + QByteArray::number(first) + '-' +
                                QByteArray::number(whole.size() - 1) + '/' +
                                QByteArray::number(whole.size()) + "\r\n" + headers);
        };
        // A server's answer: the part asked for while the validator holds.
        const auto served = [&](const QByteArray &whole, const QByteArray &name,
                                const QByteArray &value) {
            const QByteArray headers = name + ": " + value + "\r\n";
            if (from >= 0 && from < whole.size() && (ifRange.isEmpty() || ifRange == value))
                return part(whole, from, headers);
            return response("200 OK", whole, headers);
        };
        if (kind == "etag" || kind == "stall")
            return served(body, "ETag", v1);
        if (kind == "lastmodified")
            return served(body, "Last-Modified", date);
        if (kind == "none")
            return response("200 OK", body);
        if (kind == "range200")
            return response("200 OK", body, "ETag: " + v1 + "\r\n");
        if (kind == "wrongrange" && from >= 100)
            return part(body, from - 100, "ETag: " + v1 + "\r\n");
        if (kind == "etagchanges")
            return served(changedBody(), "ETag", "\"v2\"");
        if (kind == "etagchangesignored" && from >= 0)
            return part(changedBody(), from, "ETag: \"v2\"\r\n");
        if (kind == "503" && n == 1)
            return response("503 Service Unavailable", "busy", "Retry-After: 20\r\n");
        if (kind == "503")
            return served(body, "ETag", v1);
        if (kind == "wait")
            return response("503 Service Unavailable", "busy", "Retry-After: 30\r\n");
        return response("404 Not Found", QByteArray());
    }

    const std::optional<QSslConfiguration> m_tls;
    // The port once the server listens (0 when it cannot), handed over in a
    // way the race checker sees.
    std::promise<quint16> m_ready;
    quint16 m_port = 0;
    std::atomic<int> m_requests{0};
    mutable QMutex m_mutex;
    QByteArray m_userAgent;
    QByteArray m_fileRedirect;
    QHash<QByteArray, QByteArray> m_answers;
    ReplyFunction m_replyFunction;
    QList<QByteArray> m_paths;
    QObject *m_context = nullptr; // on the server's thread while it runs
    bool m_released = false;
    QList<QPointer<QTcpSocket>> m_held; // used on the server's thread only
    QElapsedTimer m_clock;
    QHash<QByteArray, QList<QByteArray>> m_cutRequests;
    QHash<QByteArray, QList<qint64>> m_cutTimes;
};

// A server with the usual answers over TLS, its certificate made in folder
// and trusted by no one; nullptr when it cannot start.
inline std::unique_ptr<TestHttpServer> startUntrustedTlsServer(const QString &folder)
{
    const std::optional<QSslConfiguration> tls = selfSignedTls(folder);
    if (!tls)
        return nullptr;
    auto server = std::make_unique<TestHttpServer>(*tls);
    if (!server->startListening())
        return nullptr;
    return server;
}

// The servers a download test talks to, all on 127.0.0.1: the usual answers
// over HTTP (plain) and over TLS with a certificate no one vouches for
// (untrusted, its certificate made in a folder of its own), and a port that
// refuses connections until the servers are destroyed.
struct LocalServers
{
    std::unique_ptr<TestHttpServer> plain;
    std::unique_ptr<TestHttpServer> untrusted;
    quint16 closedPort = 0;

    // Starts them; what could not be started, empty when all run.
    QString start()
    {
        plain = std::make_unique<TestHttpServer>();
        if (!plain->startListening())
            return QStringLiteral("the HTTP server does not listen");
        if (!m_tlsFiles.isValid())
            return QStringLiteral("no folder for the TLS certificate");
        untrusted = startUntrustedTlsServer(m_tlsFiles.path());
        if (!untrusted)
            return QStringLiteral("the TLS server does not listen");
        closedPort = m_closed.port();
        if (closedPort == 0)
            return QStringLiteral("no port that refuses connections");
        return {};
    }

    // Ends the servers.
    void stop()
    {
        plain.reset();
        untrusted.reset();
    }

private:
    QTemporaryDir m_tlsFiles;
    ClosedPort m_closed;
};

} // namespace testhttp
