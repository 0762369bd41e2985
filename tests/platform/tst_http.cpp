/*
 * Tests HttpClient and the helpers built on it against a LoopbackServer that runs a small HTTP/1.1
 * responder on its own thread. Each test makes a client and requests a path; LoopbackServer::serve
 * picks a fixed reply for that path, and the test checks the body, the error or the file left on
 * disk. The tests and the server share two pieces of state: the text of the last request, guarded
 * by a mutex, and slowCancel, which the /slow reply raises and the client reads as its cancel
 * flag. initTestCase starts the server once and cleanupTestCase stops and joins it.
 */
#include "platform/net/HttpClient.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Builds a deterministic body that differs byte to byte and from one 256-byte stretch to the next,
// so a lost, doubled or reordered piece changes the result. For example, i = 300 gives (2100 + 1)
// & 0xFF = 53.
QByteArray patternBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 7 + (i >> 8)) & 0xFF);
    return body;
}

// A small HTTP server on 127.0.0.1 that answers one connection at a time.
// It runs on its own thread because HttpClient blocks the test's thread.
class LoopbackServer
{
public:
    // Blocks until the server thread has bound a port. The thread uses `started`, which lives on
    // this constructor's stack, only up to set_value, and port.get() does not return before that.
    // A failed listen yields port 0.
    LoopbackServer()
    {
        std::promise<quint16> started;
        std::future<quint16> port = started.get_future();
        m_thread = std::thread([this, &started] { run(started); });
        m_port = port.get();
    }

    // Setting m_stopping ends every 50 ms wait loop on the server thread, so join returns within
    // about one poll unless a send is stalled.
    ~LoopbackServer()
    {
        m_stopping = true;
        m_thread.join();
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

    QByteArray lastRequest() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastRequest;
    }

    // Raised by /slow after its first bytes; tests hand it to the client.
    std::atomic<bool> slowCancel{false};

    // Built once on first use, so every request and expectation compares against the same 204817
    // bytes.
    static const QByteArray &body()
    {
        static const QByteArray bytes = patternBody(200 * 1024 + 17);
        return bytes;
    }

    void setServiceReply(const QByteArray &reply)
    {
        QMutexLocker lock(&m_mutex);
        m_serviceReply = reply;
    }

private:
    // The accept loop polls in 50 ms steps so that it can notice m_stopping. It handles one
    // connection at a time and closes each one after a single reply, which matches the Connection:
    // close header in every response.
    void run(std::promise<quint16> &started)
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            started.set_value(0);
            return;
        }
        started.set_value(server.serverPort());
        while (!m_stopping) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            serve(*socket);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        }
    }

    // Blocks until the data is written, the peer disconnects, or no progress is made for 5
    // seconds. Without this wait, disconnectFromHost in run could cut the reply short.
    void send(QTcpSocket &socket, const QByteArray &data)
    {
        socket.write(data);
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
            if (!socket.waitForBytesWritten(5000))
                break;
    }

    // Sends the body in small pieces, so the client receives it in many reads.
    void sendInPieces(QTcpSocket &socket, const QByteArray &data, bool chunked)
    {
        // With 204817 bytes this sends 205 pieces: 204 of 1000 bytes and a last one of 817. In
        // chunked mode their size lines are "3e8" and "331", followed by the terminating zero-size
        // chunk.
        for (qsizetype at = 0; at < data.size(); at += 1000) {
            const QByteArray piece = data.mid(at, 1000);
            if (chunked)
                send(socket, QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                send(socket, piece);
        }
        if (chunked)
            send(socket, "0\r\n\r\n");
    }

    // Keeps the connection open without replying until the client hangs up or the server stops, so
    // the client can end only through its own timeout or cancel.
    void waitForClientToLeave(QTcpSocket &socket)
    {
        while (!m_stopping && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForReadyRead(50);
    }

    void serve(QTcpSocket &socket)
    {
        QByteArray request;
        // Reads only up to the blank line that ends the headers. None of the requests these tests
        // make carry a body.
        while (!request.contains("\r\n\r\n") && socket.state() == QAbstractSocket::ConnectedState && !m_stopping) {
            socket.waitForReadyRead(50);
            request += socket.readAll();
        }
        QByteArray serviceReply;
        {
            QMutexLocker lock(&m_mutex);
            m_lastRequest = request;
            serviceReply = m_serviceReply;
        }
        // "GET /body HTTP/1.1" splits into three tokens and the path is the second. A request with
        // no space gives an empty path, which falls through to the 404 reply.
        const QByteArray path = request.split(' ').value(1);
        const QByteArray close = "Connection: close\r\n";

        if (path == "/body") {
            send(socket, "HTTP/1.1 200 OK\r\n" + close + "Content-Length: " + QByteArray::number(body().size()) + "\r\n\r\n");
            sendInPieces(socket, body(), false);
        } else if (path == "/chunked") {
            send(socket, "HTTP/1.1 200 OK\r\n" + close + "Transfer-Encoding: chunked\r\n\r\n");
            sendInPieces(socket, body(), true);
        } else if (path == "/redirect") {
            send(socket, "HTTP/1.1 302 Found\r\n" + close + "Location: /body\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/empty") {
            send(socket, "HTTP/1.1 200 OK\r\n" + close + "Content-Length: 0\r\n\r\n");
        } else if (path == "/server-error") {
            send(socket, "HTTP/1.1 500 Internal Server Error\r\n" + close + "Content-Length: 4\r\n\r\noops");
        } else if (path == "/silent") {
            waitForClientToLeave(socket);
        } else if (path == "/slow") {
            // Promises 1000000 bytes but sends only 1000, then raises slowCancel and waits. A
            // client that honours that flag stops here instead of waiting for the rest.
            send(socket, "HTTP/1.1 200 OK\r\n" + close + "Content-Length: 1000000\r\n\r\n" + body().left(1000));
            slowCancel = true;
            waitForClientToLeave(socket);
        } else if (path.startsWith("/Common/")) {
            send(socket, "HTTP/1.1 200 OK\r\n" + close + "Content-Length: " + QByteArray::number(serviceReply.size())
                             + "\r\n\r\n" + serviceReply);
        } else {
            send(socket, "HTTP/1.1 404 Not Found\r\n" + close + "Content-Length: 9\r\n\r\nnot found");
        }
    }

    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArray m_lastRequest;
    QByteArray m_serviceReply;
};

// Binds a free loopback port and closes it again, leaving a port with nothing listening on it for
// the refused-connection cases.
quint16 refusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QStringList folderEntries(const QString &path)
{
    // Hidden files are counted too, so the file tests also catch a leftover partial or temporary
    // download.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LoopbackServer> m_server;

private slots:
    void initTestCase()
    {
        // A proxy from the developer's environment must not see loopback requests.
        qputenv("no_proxy", "127.0.0.1");
        // Both spellings are set because tools read either the lower-case or the upper-case form.
        qputenv("NO_PROXY", "127.0.0.1");
        m_server = std::make_unique<LoopbackServer>();
        // With an empty path the URL ends in the port, so ":0" here means the server thread could
        // not listen.
        QVERIFY(!m_server->url(QString()).endsWith(QLatin1String(":0")));
    }

    void cleanupTestCase() { m_server.reset(); }

    void getReturnsWholeBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("content length") << "/body" << LoopbackServer::body();
        QTest::newRow("chunked") << "/chunked" << LoopbackServer::body();
        QTest::newRow("redirected") << "/redirect" << LoopbackServer::body();
        QTest::newRow("empty") << "/empty" << QByteArray();
    }

    // Sizes are compared first so that a mismatch reports readable numbers rather than 200 KB of
    // bytes.
    void getReturnsWholeBody()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        HttpClient client;
        const QByteArray body = client.get(m_server->url(path));
        QCOMPARE(body.size(), expected.size());
        QVERIFY(body == expected);
    }

    void requestHeaders()
    {
        HttpClient client;
        client.get(m_server->url(QStringLiteral("/empty")));
        const QByteArray request = m_server->lastRequest();
        QVERIFY2(request.contains("\r\nUser-Agent: tst_http\r\n"), request.constData());
        QVERIFY2(request.contains("\r\nCache-Control: no-cache\r\n"), request.constData());
        QVERIFY2(request.contains("\r\nPragma: no-cache\r\n"), request.constData());
        QCOMPARE(HttpClient::userAgent(), QStringLiteral("tst_http"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << m_server->url(QStringLiteral("/missing")) << 404;
        QTest::newRow("500") << m_server->url(QStringLiteral("/server-error")) << 500;
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/body").arg(refusedPort()) << 0;
        QTest::newRow("no answer") << m_server->url(QStringLiteral("/silent")) << 0;
        QTest::newRow("other scheme") << QStringLiteral("file:///etc/hostname") << 0;
    }

    // The 1 s total timeout is what ends the /silent row. Every row must throw an HttpError whose
    // message starts with the URL, with the HTTP status for server replies and 0 where no status
    // was received.
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        HttpClient client;
        client.setConnectTimeout(2s);
        client.setTotalTimeout(1s);
        try {
            client.get(url);
            QFAIL("no exception");
        } catch (const HttpError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot open URL ") + url), qPrintable(error.message()));
            QCOMPARE(error.status(), status);
            QVERIFY(!error.isCancelled());
        }
    }

    void getUrlTextNamesTheUrl()
    {
        const QString url = m_server->url(QStringLiteral("/missing"));
        try {
            GetUrlText(url);
            QFAIL("no exception");
        } catch (const KalvorError &error) {
            // Here the message only needs to contain the phrase, since GetUrlText may add text of
            // its own around the client's message.
            QVERIFY2(error.message().contains(QStringLiteral("Cannot open URL ") + url), qPrintable(error.message()));
        }
        QCOMPARE(GetUrlText(m_server->url(QStringLiteral("/body"))), LoopbackServer::body());
    }

    void cancelStopsSlowDownload()
    {
        // The flag is shared with the server and stays true after any earlier /slow request, so it
        // is cleared before each run. Otherwise the client would be cancelled before it sends
        // anything.
        m_server->slowCancel = false;
        HttpClient client;
        client.setTotalTimeout(120s); // far beyond the cancel, so only the cancel can end it
        client.setCancelFlag(&m_server->slowCancel);
        try {
            client.get(m_server->url(QStringLiteral("/slow")));
            QFAIL("no exception");
        } catch (const HttpError &error) {
            QVERIFY2(error.isCancelled(), qPrintable(error.message()));
        }
    }

    void downloadToFile()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("update.bin"));
        qint64 lastReceived = -1;
        qint64 lastTotal = -1;
        HttpClient client;
        // The callback must see received never decrease, and the last total must equal the
        // Content-Length of 204817.
        client.downloadToFile(m_server->url(QStringLiteral("/body")), target, [&](qint64 received, qint64 total) {
            QVERIFY(received >= lastReceived);
            lastReceived = received;
            lastTotal = total;
        });
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == LoopbackServer::body());
        QCOMPARE(lastTotal, qint64(LoopbackServer::body().size()));
        // Only the target file may remain, with no partial or temporary file next to it.
        QCOMPARE(folderEntries(folder.path()), QStringList{QStringLiteral("update.bin")});
    }

    void failedDownloadKeepsOldFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("404") << "/missing" << false;
        QTest::newRow("cancelled") << "/slow" << true;
    }

    // In both rows the existing file must survive unchanged and stay alone in the folder. The 404
    // row also passes the cancel flag, but /missing never raises it, so that failure comes only
    // from the status.
    void failedDownloadKeepsOldFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, cancelled);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("update.bin"));
        {
            // The scope closes the file before the download, so its contents are on disk when the
            // client tries to replace it.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous version");
        }
        m_server->slowCancel = false;
        HttpClient client;
        client.setTotalTimeout(120s);
        try {
            client.downloadToFile(m_server->url(path), target, {}, &m_server->slowCancel);
            QFAIL("no exception");
        } catch (const HttpError &error) {
            QCOMPARE(error.isCancelled(), cancelled);
        }
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("previous version"));
        QCOMPARE(folderEntries(folder.path()), QStringList{QStringLiteral("update.bin")});
    }

    void serviceCalls()
    {
        const QString savedHost = Settings().FWebServiceHost;
        // The host ends in a slash, yet the expected request line starts with a single "/Common/",
        // so host and path must be joined without a doubled slash.
        Settings().FWebServiceHost = m_server->url(QStringLiteral("/"));

        m_server->setServiceReply("Msg:Update please//now;CanProceed0");
        QString shown;
        // A reply ending in CanProceed0 makes MessageForClient return false. The text after "Msg:"
        // reaches the callback with "//" turned into a line break.
        QVERIFY(!MessageForClient([&shown](const QString &text) { shown = text; }));
        QCOMPARE(shown, QStringLiteral("Update please\nnow"));
        QVERIFY2(m_server->lastRequest().startsWith("GET /Common/MessageForClient.php?p1=3&p2=1171 HTTP/1.1\r\n"),
                 m_server->lastRequest().constData());

        m_server->setServiceReply("CanProceed1");
        shown.clear();
        // Without a Msg part the callback is not called, and CanProceed1 gives true.
        QVERIFY(MessageForClient([&shown](const QString &text) { shown = text; }));
        QVERIFY(shown.isEmpty());

        QVERIFY(IsInternetConnection());
        QVERIFY(m_server->lastRequest().startsWith("GET /Common/IsInternetConnection.php HTTP/1.1\r\n"));

        // With nothing listening, IsInternetConnection answers false, while MessageForClient
        // throws KalvorError.
        Settings().FWebServiceHost = QStringLiteral("http://127.0.0.1:%1").arg(refusedPort());
        QVERIFY(!IsInternetConnection());
        QVERIFY_THROWS_EXCEPTION(KalvorError, MessageForClient({}));
        Settings().FWebServiceHost = savedHost;
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
