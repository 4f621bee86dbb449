#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test
{

// A report service on 127.0.0.1 with a port of the system's choice. It takes
// one request after another, keeps each, and answers as told: with a text,
// by closing before the answer, or never (holding the connection open until the
// stub ends).
class ReportStub
{
public:
    enum class Mode
    {
        answer,
        closeEarly,
        silent,
    };

    explicit ReportStub(Mode mode = Mode::answer, std::string answer = "HTTP/1.1 202 Accepted\r\n\r\n")
        : mode(mode), answer(std::move(answer))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("report stub: no listening socket");
        port = ntohs(address.sin_port);
        thread = std::thread([this] { serve(); });
    }

    ~ReportStub()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        ::shutdown(listener, SHUT_RDWR);
        thread.join();
        ::close(listener);
    }

    ReportStub(const ReportStub&) = delete;
    ReportStub& operator=(const ReportStub&) = delete;

    // Waits until `count` requests have arrived whole; false after 30 s.
    bool waitForRequests(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return requests.size() >= count; });
    }

    std::vector<std::string> received()
    {
        std::lock_guard lock(mutex);
        return requests;
    }

    std::uint16_t port = 0;

private:
    void serve()
    {
        for (;;)
        {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            const std::string request = readRequest(connection);
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            changed.notify_all();
            if (mode == Mode::answer)
                ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (mode == Mode::silent)
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping; });
            }
            ::close(connection);
        }
    }

    // The header and as many body bytes as its Content-Length names.
    static std::string readRequest(int connection)
    {
        std::string request;
        char buffer[4096];
        for (;;)
        {
            const auto headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos)
            {
                const auto field = request.find("Content-Length: ");
                const std::size_t length =
                    field == std::string::npos ? 0 : std::stoul(request.substr(field + 16));
                if (request.size() >= headerEnd + 4 + length)
                    return request;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return request;
            request.append(buffer, static_cast<std::size_t>(got));
        }
    }

    Mode mode;
    std::string answer;
    int listener = -1;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::vector<std::string> requests;
    std::thread thread;
};

} // namespace test
