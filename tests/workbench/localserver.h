#pragma once

// An HTTP server on 127.0.0.1 for download tests. It serves from a thread of
// its own, because the window's thread blocks in a download for as long as
// the drop lasts.

#include <QByteArray>
#include <QHash>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

class HttpThread : public QThread
{
public:
    // Answers every request with 200 and body.
    explicit HttpThread(QByteArray body) : m_any(std::move(body)) {}
    // Answers a request for one of the paths (such as "/files/code.zip")
    // with 200 and its body, any other with 404.
    explicit HttpThread(QHash<QByteArray, QByteArray> bodies) : m_bodies(std::move(bodies)) {}
    ~HttpThread() override
    {
        requestInterruption();
        wait();
    }

    // The port it listens on; 0 when it could not listen. Waits until known.
    quint16 port()
    {
        m_known.acquire();
        m_known.release();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0))
            m_port = server.serverPort();
        m_known.release();
        while (m_port != 0 && !isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(5000))
                request += socket->readAll();
            const QByteArray path = request.split(' ').value(1);
            const bool found = m_bodies.isEmpty() || m_bodies.contains(path);
            const QByteArray body = m_bodies.isEmpty() ? m_any : m_bodies.value(path);
            socket->write((found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                          QByteArray("\r\nContent-Type: application/octet-stream\r\n"
                                     "Content-Length: ") +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                          body);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(5000);
        }
    }

private:
    const QByteArray m_any;
    const QHash<QByteArray, QByteArray> m_bodies;
    QSemaphore m_known;
    std::atomic<quint16> m_port = 0;
};
