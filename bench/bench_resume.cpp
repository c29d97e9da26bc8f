// A download over a connection that breaks off, against the tools a user
// would pick instead: a 256 MiB file from the loopback nginx through a relay
// that cuts every connection once 32 MiB of the server's bytes have passed
// it. Get_File resumes; wget (its defaults) and `curl --retry 5 -C -` run
// through the same relay, and curl once more told to take a connection that
// broke off for a transient error (--retry-all-errors). For each the time of
// the cut download beside the uncut one through the same relay, whether the
// file came whole, the connections it took and the bytes the server sent
// through the relay against the file's size. The time leaves out the waits
// between the tries, as each tool schedules them (Get_File: 1 s after each
// try that brought new bytes, bench/run's server names no Retry-After; wget:
// 1, 2, 3 ... up to 10 s; curl: 1, 2, 4 ... s). Get_File's goal: at most 1.2
// times the uncut download, with at most 1.05 times the file sent.
//
// bench/run starts the server and sets:
//   VANTREL_BENCH_RESUME_URL     address of the 256 MiB file on the server
//   VANTREL_BENCH_RESUME_SOURCE  the same file on disk
//   VANTREL_BENCH_DIR            folder for the targets
//   VANTREL_BENCH_PAIRS          runs of each side per figure (default 5)

#include "RetryRules.h"
#include "clsDownload.h"

#include "benchfigures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>

namespace {

using benchfigures::median;

constexpr qint64 kCutEvery = qint64(32) << 20;
// What the relay holds of a connection's bytes at most before it stops
// reading from the server, and the size of its sockets' buffers in the
// system. Larger buffers cost each new connection more time to fill than
// they save.
constexpr qint64 kRelayBuffer = qint64(1) << 20;

// Passes each connection to the server on, and cuts it (closes it towards
// the client) once cutAfter bytes of the server's have gone through; 0:
// never. Counts all the bytes of the servers that it passed on.
class CuttingRelay : public QThread
{
public:
    CuttingRelay(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {}
    ~CuttingRelay() override
    {
        quit();
        wait();
    }
    quint16 listen()
    {
        start();
        return m_ready.get_future().get();
    }
    void setCutAfter(qint64 bytes) { m_cutAfter = bytes; }
    qint64 takeBytesPassed() { return m_passed.exchange(0); }
    int takeConnections() { return m_connections.exchange(0); }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_ready.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *client = server.nextPendingConnection())
                relay(client);
        });
        m_ready.set_value(server.serverPort());
        exec();
    }

private:
    void relay(QTcpSocket *client)
    {
        ++m_connections;
        auto *upstream = new QTcpSocket(client);
        upstream->setReadBufferSize(kRelayBuffer);
        const qint64 cutAfter = m_cutAfter.load();
        auto passed = std::make_shared<qint64>(0);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // The request goes on once the server's connection is up.
        const auto forward = [client, upstream] {
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(client->readAll());
        };
        QObject::connect(client, &QTcpSocket::readyRead, upstream, forward);
        QObject::connect(upstream, &QTcpSocket::connected, upstream, forward);
        const auto pump = [this, client, upstream, cutAfter, passed] {
            while (upstream->bytesAvailable() > 0 && client->bytesToWrite() < kRelayBuffer) {
                qint64 want = upstream->bytesAvailable();
                if (cutAfter > 0)
                    want = std::min(want, cutAfter - *passed);
                const QByteArray bytes = upstream->read(std::min<qint64>(want, 1 << 20));
                client->write(bytes);
                *passed += bytes.size();
                m_passed += bytes.size();
                if (cutAfter > 0 && *passed >= cutAfter) {
                    upstream->abort();
                    client->disconnectFromHost();
                    return;
                }
            }
            if (upstream->state() == QAbstractSocket::UnconnectedState &&
                upstream->bytesAvailable() == 0)
                client->disconnectFromHost();
        };
        QObject::connect(upstream, &QTcpSocket::readyRead, client, pump);
        QObject::connect(client, &QTcpSocket::bytesWritten, client, pump);
        QObject::connect(upstream, &QTcpSocket::disconnected, client, pump);
        // Buffers of the full size from the first byte: the relay costs a new
        // connection no more than one that has run for a while.
        client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kRelayBuffer));
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream] {
            upstream->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                      int(kRelayBuffer));
        });
        upstream->connectToHost(m_host, m_port);
    }

    const QString m_host;
    const quint16 m_port;
    std::promise<quint16> m_ready;
    std::atomic<qint64> m_cutAfter{0};
    std::atomic<qint64> m_passed{0};
    std::atomic<int> m_connections{0};
};

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// What one download through the relay gave.
struct Run
{
    double ms = 0;
    int connections = 0;
    qint64 passed = 0; // the server's bytes through the relay
    bool whole = false;
};

struct Side
{
    const char *name;
    std::function<bool(const QString &url, const QString &target)> download;
    // Milliseconds the tool waited between the tries of its last download,
    // which took connections connections.
    std::function<double(int connections)> waits;
    bool own = false;
};

// The waits of a tool that waits waitBefore(retry) before retry number retry.
std::function<double(int)> scheduled(std::function<double(int retry)> waitBefore)
{
    return [waitBefore](int connections) {
        double ms = 0;
        for (int retry = 1; retry < connections; ++retry)
            ms += waitBefore(retry);
        return ms;
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QUrl url(qEnvironmentVariable("VANTREL_BENCH_RESUME_URL"));
    const QString source = qEnvironmentVariable("VANTREL_BENCH_RESUME_SOURCE");
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR");
    if (!url.isValid() || source.isEmpty() || dir.isEmpty()) {
        std::fprintf(stderr, "bench_resume: run through bench/run, which starts the server\n");
        return 2;
    }
    const int n = benchfigures::pairs(1);
    const qint64 size = QFileInfo(source).size();
    const QByteArray digest = digestOf(source);
    CuttingRelay relay(url.host(), quint16(url.port(80)));
    const quint16 relayPort = relay.listen();
    if (relayPort == 0) {
        std::fprintf(stderr, "bench_resume: the relay does not listen\n");
        return 1;
    }
    QUrl relayed = url;
    relayed.setPort(relayPort);
    const QString address = relayed.toString();
    const QString target = dir + QStringLiteral("/resumed.bin");

    const auto tool = [](const QString &program, QStringList arguments) {
        return [program, arguments](const QString &from, const QString &to) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QStandardPaths::findExecutable(program), QStringList(arguments)
                                                                       << to << from);
            return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit;
        };
    };
    const auto curlWaits =
        scheduled([](int retry) { return 1000.0 * double(1 << std::min(retry - 1, 9)); });
    const QString s = QStringLiteral("-s");
    const QString retry5 = QStringLiteral("--retry");
    const QString five = QStringLiteral("5");
    const QString resume = QStringLiteral("-C");
    const QString fromEnd = QStringLiteral("-");
    const QString output = QStringLiteral("-o");
    // Get_File's own waits, as its progress reports the retries it waits for.
    double getFileWaits = 0;
    const auto getFile = [&getFileWaits](const QString &from, const QString &to) {
        getFileWaits = 0;
        int waitingFor = 0;
        clsDownload download;
        download.setProgressFunction([&](const TransferProgress &now) {
            if (now.retry != 0 && now.retry != waitingFor)
                getFileWaits += double(RetryWaitMs(now.retry, -1));
            waitingFor = now.retry;
        });
        return download.Get_File(from, to);
    };
    const std::vector<Side> sides = {
        {"Get_File", getFile, [&getFileWaits](int) { return getFileWaits; }, true},
        {"wget", tool(QStringLiteral("wget"), {QStringLiteral("-q"), QStringLiteral("-O")}),
         scheduled([](int retry) { return 1000.0 * std::min(retry, 10); })},
        {"curl --retry 5 -C -",
         tool(QStringLiteral("curl"), {s, retry5, five, resume, fromEnd, output}), curlWaits},
        {"curl --retry 5 --retry-all-errors -C -",
         tool(QStringLiteral("curl"),
              {s, retry5, five, QStringLiteral("--retry-all-errors"), resume, fromEnd, output}),
         curlWaits},
    };

    const auto once = [&](const Side &side, qint64 cutAfter) {
        QFile::remove(target);
        relay.setCutAfter(cutAfter);
        relay.takeBytesPassed();
        relay.takeConnections();
        Run run;
        QElapsedTimer timer;
        timer.start();
        const bool ok = side.download(address, target);
        run.ms = double(timer.nsecsElapsed()) / 1e6;
        run.passed = relay.takeBytesPassed();
        run.connections = relay.takeConnections();
        run.whole = ok && QFileInfo(target).size() == size && digestOf(target) == digest;
        QFile::remove(target);
        return run;
    };

    bool ok = true;
    for (const Side &side : sides) {
        std::vector<double> cutMs, uncutMs, ratios, sent, waits, connections;
        int whole = 0;
        for (int i = 0; i < n; ++i) {
            const Run uncut = once(side, 0);
            const Run cut = once(side, kCutEvery);
            const double waited = side.waits(cut.connections);
            uncutMs.push_back(uncut.ms);
            cutMs.push_back(cut.ms - waited);
            waits.push_back(waited);
            connections.push_back(cut.connections);
            ratios.push_back((cut.ms - waited) / uncut.ms);
            sent.push_back(double(cut.passed) / double(size));
            whole += cut.whole ? 1 : 0;
        }
        std::printf("figure resume %s: project %.0f ms cut every %lld MiB (%.0f connections, "
                    "%.0f ms of waits left out), reference %.0f ms uncut, ratio %.3f%s; "
                    "%d of %d whole; server sent %.3f x the file%s\n",
                    side.name, median(cutMs), kCutEvery >> 20, median(connections), median(waits),
                    median(uncutMs), median(ratios), side.own ? " (goal <= 1.2)" : "", whole, n,
                    median(sent), side.own ? " (goal <= 1.05)" : "");
        std::fflush(stdout);
        if (side.own)
            ok = ok && whole == n;
    }
    return ok ? 0 : 1;
}
