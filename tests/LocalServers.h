#pragma once

// Servers on loopback for tests that fetch: one that records what it received, one that
// accepts connections and never answers.
#include <httplib.h>

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace testing {

// A local server on an ephemeral loopback port that records what it received.
class LocalServer
{
public:
    explicit LocalServer(httplib::Server *server = nullptr) : m_server(server ? server : &m_own)
    {
        // Recorded before the handler runs, so the client cannot see the reply before the record.
        m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~LocalServer()
    {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    httplib::Server &server() { return *m_server; }
    void start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QByteArray url(const QByteArray &path, const char *scheme = "http") const
    {
        return QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    std::vector<httplib::Request> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_own;
    httplib::Server *m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<httplib::Request> m_requests; // guarded by m_mutex
};

// A loopback port held bound but not listening: every connection to it is refused.
class RefusingPort
{
public:
    RefusingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    int descriptor() const { return m_socket; }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/"; }

private:
    int m_socket;
    int m_port;
};

// A socket that accepts connections (through the kernel's backlog) and never answers.
class SilentServer : public RefusingPort
{
public:
    SilentServer() { listen(descriptor(), 8); }
    // A client has connected: its connection waits in the backlog, never taken, for good.
    bool connected() const
    {
        pollfd waiting{descriptor(), POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    }
};

} // namespace testing
