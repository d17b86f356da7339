/*
 * Runs the page fetcher against servers on the loopback interface and checks what it sends, what
 * it returns and when it gives up. LocalServer takes httplib handlers and reports the requests
 * that reached it. A SilentServer offers a listening socket that a test may accept by hand to act
 * as a raw or misbehaving peer, or leave alone so that nothing answers. RawServer builds on it to
 * record request lines exactly as sent. Each test lowers only the limits it needs through
 * setFetchLimits, and reads fetchLimits() where a bound must match the default.
 */
#include "LocalServers.h"

#include "core/CancelToken.h"
#include "core/PageFetcher.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <poll.h>
#include <thread>

using testing::LocalServer;
using testing::SilentServer;

namespace {

// Records the request line of every request exactly as it arrives, before any parser could
// refuse or normalise it. A target holding "moved" is redirected to /target; others get "ok".
class RawServer
{
public:
    // Every member is built before this body starts the thread, so the lambda may use m_mutex and
    // m_lines though they are declared after m_thread. The thread serves one connection at a time,
    // answering and closing each before the next accept, and it returns only when accept fails.
    RawServer()
    {
        m_thread = std::thread([this] {
            for (;;) {
                const int connection = accept(m_silent.descriptor(), nullptr, nullptr);
                if (connection < 0)
                    return;
                answer(connection);
                close(connection);
            }
        });
    }
    // Shutting down the listening socket makes the blocked accept fail, so the loop returns.
    // Joining here, before the members are destroyed, keeps the thread from touching the socket or
    // m_lines after they are gone.
    ~RawServer()
    {
        shutdown(m_silent.descriptor(), SHUT_RDWR); // ends the accept
        m_thread.join();
    }
    // chopped(1) drops the last byte of the server's own address, so the object supplies the whole
    // path and query. An empty object therefore leaves an address with no path, which the no-path
    // row and the proxy setting rely on.
    QByteArray url(const QByteArray &object) const { return m_silent.url().chopped(1) + object; }
    // Returns a copy taken under the lock, because the server thread may still be appending.
    QByteArrayList requestLines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // Reads until the blank line that ends the headers, even when it arrives over several recv
    // calls. A peer that closes or fails first is neither recorded nor answered. Only the first
    // line is kept, byte for byte, so blanks, raw high bytes and dot segments appear as sent.
    void answer(int connection)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                return;
            request.append(buffer, count);
        }
        // The search cannot miss, because the loop above ended only once "\r\n\r\n" was present.
        const QByteArray line = request.left(request.indexOf("\r\n"));
        {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        }
        // Any line containing "moved", in the path or the query, gets a 302 to /target with an
        // empty body. Content-Length tells the client where each body ends.
        const QByteArray reply = line.contains("moved")
                                     ? "HTTP/1.0 302 Found\r\nLocation: /target\r\nContent-Length: 0\r\n\r\n"
                                     : "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
        // process. A failed send is ignored.
        send(connection, reply.constData(), reply.size(), MSG_NOSIGNAL);
    }

    SilentServer m_silent;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArrayList m_lines; // guarded by m_mutex
};

} // namespace

class TestPageFetcher : public QObject
{
    Q_OBJECT

private slots:
    // Resets the limits to their defaults before each test, so a bound that one test lowers (stall
    // time, body size, redirects) never carries into the next.
    void init() { setFetchLimits({}); }
    void sendsTheExactRequestForm();
    void thePathAndQueryGoOutAsTheAddressHoldsThem_data();
    void thePathAndQueryGoOutAsTheAddressHoldsThem();
    void anAddressSentLiterallyStillFollowsARedirect();
    void returnsTheBodyWhateverTheStatus();
    void refusedAddressesMakeNoConnection_data();
    void refusedAddressesMakeNoConnection();
    void redirectsAreFollowedOnlyToWebAddresses();
    void pageTextStopsAtAZeroByte();
    void aBodyBeyondTheBoundIsCut();
    void aConnectionResetMidBodyKeepsWhatArrived();
    void aServerThatSendsWithoutEndIsCutAtTheBound();
    void aSilentServerIsGivenUpAfterTheStallTime();
    void aTrickleBelowTheLowSpeedIsGivenUp();
    void addressesGoThroughTheEnvironmentsProxy_data();
    void addressesGoThroughTheEnvironmentsProxy();
    void aFetchCancelledFromAnotherThreadReturnsPromptly();
    void aSelfSignedCertificateGivesNothing();
};

// The fragment "#fragment" must not reach the server, while "%41" stays encoded. The request is
// HTTP/1.0 with exactly three headers.
void TestPageFetcher::sendsTheExactRequestForm()
{
    LocalServer local;
    local.server().Get("/page", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("ok", "text/html");
    });
    local.start();

    QCOMPARE(fetchBytes(local.url("/page?a=1&b=%41#fragment")), QByteArray("ok"));

    const auto requests = local.requests();
    QCOMPARE(requests.size(), std::size_t(1));
    const httplib::Request &request = requests.front();
    QCOMPARE(request.method, std::string("GET"));
    QCOMPARE(request.version, std::string("HTTP/1.0"));
    QCOMPARE(request.target, std::string("/page?a=1&b=%41"));
    // A set ignores order, so any extra header sent by the fetcher makes the comparison fail. The
    // four names left out describe the connection rather than anything the client sent.
    std::set<std::string> names;
    for (const auto &[name, value] : request.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            names.insert(name);
    }
    QCOMPARE(names, (std::set<std::string>{"Host", "User-Agent", "Accept"}));
    QCOMPARE(request.get_header_value("User-Agent"),
             std::string("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    QCOMPARE(request.get_header_value("Accept"), std::string("*/*"));
}

// Each object is appended to the RawServer's address. Each expected line shows that the fetcher
// neither normalises, escapes nor decodes the path and query. Its only changes are to cut at '#'
// and to supply "/" when no path is given.
void TestPageFetcher::thePathAndQueryGoOutAsTheAddressHoldsThem_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("requestLine");

    QTest::newRow("dot segments stay") << QByteArray("/a/../b/./c") << QByteArray("GET /a/../b/./c HTTP/1.0");
    QTest::newRow("a path that climbs above the root stays")
        << QByteArray("/../x/..") << QByteArray("GET /../x/.. HTTP/1.0");
    QTest::newRow("raw GBK bytes in path and query are not encoded")
        << QByteArray("/\xd6\xd0/\xce\xc4?q=\xd6\xd0")
        << QByteArray("GET /\xd6\xd0/\xce\xc4?q=\xd6\xd0 HTTP/1.0");
    QTest::newRow("raw blanks in path and query are sent")
        << QByteArray("/a b?c d") << QByteArray("GET /a b?c d HTTP/1.0");
    QTest::newRow("a blank with dot segments and GBK bytes")
        << QByteArray("/x/../\xd6\xd0 y/./") << QByteArray("GET /x/../\xd6\xd0 y/./ HTTP/1.0");
    QTest::newRow("percent escapes are not decoded, broken ones not repaired")
        << QByteArray("/%41%2f%zz?x=%2F&y=%") << QByteArray("GET /%41%2f%zz?x=%2F&y=% HTTP/1.0");
    QTest::newRow("repeated slashes stay") << QByteArray("//a//b") << QByteArray("GET //a//b HTTP/1.0");
    QTest::newRow("characters outside the URL set stay")
        << QByteArray("/{a}|b^c`d\\e\"") << QByteArray("GET /{a}|b^c`d\\e\" HTTP/1.0");
    QTest::newRow("the fragment is dropped, blank or not")
        << QByteArray("/p q?r#s t") << QByteArray("GET /p q?r HTTP/1.0");
    QTest::newRow("a query without a path gets the root path")
        << QByteArray("?q=1") << QByteArray("GET /?q=1 HTTP/1.0");
    QTest::newRow("no path at all asks for the root") << QByteArray() << QByteArray("GET / HTTP/1.0");
    QTest::newRow("an empty query keeps its question mark")
        << QByteArray("/p?") << QByteArray("GET /p? HTTP/1.0");
}

// Exactly one recorded line also shows that the fetch made a single request, with no retry in
// another form.
void TestPageFetcher::thePathAndQueryGoOutAsTheAddressHoldsThem()
{
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, requestLine);
    RawServer server;
    QCOMPARE(fetchBytes(server.url(object)), QByteArray("ok"));
    QCOMPARE(server.requestLines(), QByteArrayList{requestLine});
}

// The first request keeps its blank and raw bytes. The 302 then leads to a second request for
// /target, whose "ok" and 200 are what the result holds.
void TestPageFetcher::anAddressSentLiterallyStillFollowsARedirect()
{
    RawServer server;
    const FetchResult result = fetchWithStatus(server.url("/moved \xd6\xd0"));
    QCOMPARE(result.body, QByteArray("ok"));
    QCOMPARE(result.status, 200L);
    QCOMPARE(result.error, FetchError::None);
    QCOMPARE(server.requestLines(), (QByteArrayList{"GET /moved \xd6\xd0 HTTP/1.0", "GET /target HTTP/1.0"}));

    // With no redirect allowed, the next 302 ("/moved again" contains "moved") gives BadRedirect
    // rather than the 302's empty body.
    FetchLimits limits;
    limits.maxRedirects = 0;
    setFetchLimits(limits);
    QCOMPARE(fetchWithStatus(server.url("/moved again")).error, FetchError::BadRedirect);
}

// Status codes do not decide the result: the 404 and 500 bodies come back whole. An empty page
// gives an empty array, just as a refused fetch does in the tests below.
void TestPageFetcher::returnsTheBodyWhateverTheStatus()
{
    LocalServer local;
    local.server().Get("/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("not here", "text/html");
    });
    local.server().Get("/broken", [](const httplib::Request &, httplib::Response &response) {
        response.status = 500;
        response.set_content("broken", "text/html");
    });
    local.server().Get("/empty", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("", "text/html");
    });
    local.start();
    QCOMPARE(fetchBytes(local.url("/missing")), QByteArray("not here"));
    QCOMPARE(fetchBytes(local.url("/broken")), QByteArray("broken"));
    QCOMPARE(fetchBytes(local.url("/empty")), QByteArray());
}

// "%1" is later replaced with the local server's port, so that these rows would reach it if the
// fetcher did not refuse them. The long rows are sized to the stated bounds. 'a' times 252 plus
// ".com" makes a host of 256 bytes, "/" plus 2047 bytes makes an object of 2048, and the user name
// and password are each 128 bytes.
void TestPageFetcher::refusedAddressesMakeNoConnection_data()
{
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("an empty address") << QByteArray();
    QTest::newRow("another scheme") << QByteArray("ftp://127.0.0.1:%1/");
    QTest::newRow("a file address") << QByteArray("file:///etc/hostname");
    QTest::newRow("no scheme") << QByteArray("127.0.0.1:%1/");
    QTest::newRow("the word null left by a feed without listing") << QByteArray("null");
    QTest::newRow("a line break in the path") << QByteArray("http://127.0.0.1:%1/a\r\nX-Injected: 1");
    QTest::newRow("a tab in the path") << QByteArray("http://127.0.0.1:%1/a\tb");
    QTest::newRow("a host of 256 bytes") << QByteArray("http://" + QByteArray(252, 'a') + ".com/");
    QTest::newRow("an object of 2048 bytes") << QByteArray("http://127.0.0.1:%1/" + QByteArray(2047, 'a'));
    QTest::newRow("a user name of 128 bytes")
        << QByteArray("http://" + QByteArray(128, 'u') + "@127.0.0.1:%1/");
    QTest::newRow("a password of 128 bytes")
        << QByteArray("http://u:" + QByteArray(128, 'p') + "@127.0.0.1:%1/");
}

// The server answers every path, so an empty request list proves that no connection reached it,
// not merely that the fetch failed afterwards.
void TestPageFetcher::refusedAddressesMakeNoConnection()
{
    QFETCH(QByteArray, address);
    LocalServer local;
    local.server().Get(".*", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("reached", "text/plain");
    });
    local.start();
    // With an empty object the address ends in the port, so its last colon-separated part is the
    // port alone.
    const QByteArray port = local.url("").split(':').last();
    address.replace("%1", port);
    QCOMPARE(fetchBytes(address), QByteArray());
    QVERIFY(local.requests().empty());
}

// Redirects are followed to another web path, while file and ftp targets give an empty result. A
// redirect to itself ends empty once the redirect limit is spent.
void TestPageFetcher::redirectsAreFollowedOnlyToWebAddresses()
{
    LocalServer local;
    local.server().Get("/moved", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/target");
    });
    local.server().Get("/target", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("arrived", "text/html");
    });
    local.server().Get("/to-file", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("file:///etc/hostname");
    });
    local.server().Get("/to-ftp", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("ftp://127.0.0.1/list.html");
    });
    local.server().Get("/loop", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/loop");
    });
    local.start();
    QCOMPARE(fetchBytes(local.url("/moved")), QByteArray("arrived"));
    QCOMPARE(fetchBytes(local.url("/to-file")), QByteArray());
    QCOMPARE(fetchBytes(local.url("/to-ftp")), QByteArray());
    QCOMPARE(fetchBytes(local.url("/loop")), QByteArray());
    // The bound counts 2 requests for /moved and /target, 1 each for /to-file and /to-ftp, and for
    // /loop the first request plus at most maxRedirects follow-ups. With maxRedirects at 5, for
    // example, at most 10 requests may arrive.
    QVERIFY(local.requests().size() <= 2 + 1 + 1 + std::size_t(fetchLimits().maxRedirects) + 1);
}

// fetchBytes keeps all five bytes, the zero included, while fetchPageText stops before the zero
// byte and gives "ab".
void TestPageFetcher::pageTextStopsAtAZeroByte()
{
    LocalServer local;
    local.server().Get("/zero", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(std::string("ab\0cd", 5), "text/html");
    });
    local.start();
    QCOMPARE(fetchBytes(local.url("/zero")), QByteArray("ab\0cd", 5));
    QCOMPARE(fetchPageText(local.url("/zero")), QByteArray("ab"));
}

// A body of 100000 bytes under a bound of 1000 yields its first 1000 bytes rather than nothing.
void TestPageFetcher::aBodyBeyondTheBoundIsCut()
{
    FetchLimits limits;
    limits.maxBodyBytes = 1000;
    setFetchLimits(limits);
    LocalServer local;
    local.server().Get("/big", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(std::string(100000, 'x'), "text/html");
    });
    local.start();
    QCOMPARE(fetchBytes(local.url("/big")), QByteArray(1000, 'x'));
}

// The peer announces 1000 bytes, sends the 10 of "first part" and then resets the connection. The
// fetch keeps those 10 bytes instead of discarding them as a failure. sizeof reply - 1 leaves out
// the string's terminating zero.
void TestPageFetcher::aConnectionResetMidBodyKeepsWhatArrived()
{
    SilentServer server;
    std::thread peer([&] {
        const int connection = accept(server.descriptor(), nullptr, nullptr);
        char request[4096];
        recv(connection, request, sizeof request, 0);
        const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part";
        send(connection, reply, sizeof reply - 1, 0);
        linger reset{1, 0}; // close with RST rather than FIN
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(connection);
    });
    const QByteArray body = fetchBytes(server.url());
    peer.join();
    QCOMPARE(body, QByteArray("first part"));
}

// The chunked provider writes 64 KiB blocks with no end. The result must be exactly as long as the
// default body bound. Returning the write's result lets the provider stop once the client has
// gone.
void TestPageFetcher::aServerThatSendsWithoutEndIsCutAtTheBound()
{
    LocalServer local;
    local.server().Get("/endless", [](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink &sink) {
            static const std::string chunk(64 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    local.start();
    QCOMPARE(fetchBytes(local.url("/endless")).size(), fetchLimits().maxBodyBytes);
}

// Nothing accepts or answers on this SilentServer, so the fetch connects and then hears nothing.
// With stallSeconds at 1, finishing well under 20 s shows that the lowered limit, and not a longer
// default, ended it.
void TestPageFetcher::aSilentServerIsGivenUpAfterTheStallTime()
{
    FetchLimits limits;
    limits.stallSeconds = 1;
    setFetchLimits(limits);
    SilentServer silent;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(fetchBytes(silent.url()), QByteArray());
    QVERIFY2(timer.elapsed() < 20000, "the stall limit must end the fetch"); // not the 30 s default
}

void TestPageFetcher::aTrickleBelowTheLowSpeedIsGivenUp()
{
    FetchLimits limits;
    limits.stallSeconds = 1;
    setFetchLimits(limits);
    // Ten bytes a second, forty in all: never silent, but far below any usable speed.
    SilentServer server;
    std::thread peer([&] {
        const int connection = accept(server.descriptor(), nullptr, nullptr);
        char request[4096];
        recv(connection, request, sizeof request, 0);
        const char head[] = "HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n";
        bool open = send(connection, head, sizeof head - 1, MSG_NOSIGNAL) > 0;
        // Once the fetch has given up and closed, a send fails and the loop stops early.
        // MSG_NOSIGNAL keeps that from ending the test with SIGPIPE.
        for (int sent = 0; open && sent < 40; ++sent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            open = send(connection, "x", 1, MSG_NOSIGNAL) == 1;
        }
        close(connection);
    });
    const FetchResult result = fetchWithStatus(server.url());
    peer.join();
    QCOMPARE(result.error, FetchError::TimedOut);
    // Fewer than 40 bytes shows that the fetch ended on the low speed before the trickle finished,
    // rather than waiting it out.
    QVERIFY(result.body.size() < 40);
}

void TestPageFetcher::addressesGoThroughTheEnvironmentsProxy_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("proxied");

    const QByteArray http = "http_proxy";
    QTest::newRow("a plain address names its whole address to the proxy")
        << http << QByteArray("/plain?q=1") << QByteArray() << true;
    QTest::newRow("an address with blanks names its whole address to the proxy")
        << http << QByteArray("/list?q=a b") << QByteArray() << true;
    QTest::newRow("an address with GBK bytes names its whole address to the proxy")
        << http << QByteArray("/\xd6\xd0?q=\xce\xc4") << QByteArray() << true;
    QTest::newRow("all_proxy serves when no proxy of the scheme is set")
        << QByteArray("all_proxy") << QByteArray("/a b") << QByteArray() << true;
    QTest::newRow("the upper-case HTTP_PROXY is not taken, as libcurl does not take it")
        << QByteArray("HTTP_PROXY") << QByteArray("/a b") << QByteArray() << false;
    QTest::newRow("a host no_proxy names goes direct")
        << http << QByteArray("/list?q=a b") << QByteArray("127.0.0.1") << false;
    QTest::newRow("a network no_proxy names goes direct")
        << http << QByteArray("/list?q=a b") << QByteArray("localhost, .example.com,127.0.0.0/8") << false;
    QTest::newRow("an asterisk in no_proxy sends everything direct")
        << http << QByteArray("/a b") << QByteArray("*") << false;
    QTest::newRow("a host no_proxy does not name is proxied")
        << http << QByteArray("/a b") << QByteArray("127.0.0.2,127.0.0.10,example.com") << true;
}

void TestPageFetcher::addressesGoThroughTheEnvironmentsProxy()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, proxied);
    RawServer origin;
    RawServer proxy;
    qputenv(variable.constData(), proxy.url(""));
    qputenv("no_proxy", noProxy);
    const QByteArray address = origin.url(object);
    const FetchResult result = fetchWithStatus(address);
    qunsetenv(variable.constData());
    qunsetenv("no_proxy");

    QCOMPARE(result.body, QByteArray("ok"));
    const QByteArrayList throughProxy{"GET " + address + " HTTP/1.0"};
    const QByteArrayList direct{"GET " + object + " HTTP/1.0"};
    QCOMPARE(proxy.requestLines(), proxied ? throughProxy : QByteArrayList());
    QCOMPARE(origin.requestLines(), proxied ? QByteArrayList() : direct);
}

// The listening descriptor becomes readable once a connection is pending, which here means the
// fetch has connected and is waiting for a reply. Only then does the other thread cancel. The 60 s
// poll timeout caps the wait if no connection ever comes.
void TestPageFetcher::aFetchCancelledFromAnotherThreadReturnsPromptly()
{
    SilentServer silent;
    CancelToken cancel;
    std::thread canceller([&] {
        pollfd connected{silent.descriptor(), POLLIN, 0}; // the fetch is waiting on the server
        ::poll(&connected, 1, 60000);
        cancel.cancel();
    });
    QElapsedTimer timer;
    timer.start();
    // The token stays cancelled after this fetch, and the second fetch below relies on that.
    QCOMPARE(fetchBytes(silent.url(), &cancel), QByteArray());
    canceller.join();
    QVERIFY2(timer.elapsed() < 20000, "a cancelled fetch must not wait for the server"); // 30 s stall
    QCOMPARE(fetchBytes("http://127.0.0.1:1/", &cancel), QByteArray()); // cancelled: nothing more starts
}

void TestPageFetcher::aSelfSignedCertificateGivesNothing()
{
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem");
    const QString certificate = dir.filePath("cert.pem");
    QProcess openssl; // its chatter stays in the pipe
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                              "-days", "1", "-keyout", key, "-out", certificate});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a certificate");
    httplib::SSLServer tls(certificate.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    tls.Get("/secret", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("secret", "text/html");
    });
    LocalServer local(&tls);
    local.start();
    QCOMPARE(fetchBytes(local.url("/secret", "https")), QByteArray());
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestPageFetcher)
#include "test_pagefetcher.moc"
