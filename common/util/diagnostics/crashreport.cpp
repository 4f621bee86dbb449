#include "common/util/diagnostics/crashreport.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/systeminfo.h"
#include "common/util/json.h"
#include "common/util/strings.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/uuid/detail/sha1.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ut
{

namespace
{

using boost::asio::ip::tcp;

struct Settings
{
    std::mutex mutex;
    CrashReportSettings values;
};

Settings& settings()
{
    // Never destroyed: reports may be sent from static destructors.
    static Settings* instance = new Settings();
    return *instance;
}

std::atomic<bool> sendSwitch{true};

constexpr std::size_t maxResponse = 4096;
const std::string acceptedStatus = "HTTP/1.1 202 ";

// One line to standard output, then to the log file.
void logLine(const std::string& line)
{
    std::cout << line << std::endl;
    Log::instance().fileStream() << line << std::endl;
}

// The response as one log line: control characters (and the backslash) escaped.
std::string escapeResponse(const std::string& response)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : response)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        else
            text += c;
    }
    return text;
}

std::string threadName(const std::string& name, std::thread::id id)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << name << " (" << id << ")";
    return text.str();
}

Json debugInfoObject()
{
    Json::Object members;
    for (const auto& [key, slot] : dbgi::collectInfo())
    {
        if (key == "GameVersion" || key == "GameVersionHash")
            continue;
        std::string text = slot->str();
        if (!text.empty())
            members[key] = Json(text);
    }
    return Json(members);
}

Json threadTracesObject(const StackTrace::ThreadTraces& threadTraces)
{
    Json::Object members;
    for (const auto& [id, entry] : threadTraces)
    {
        Json::Array frames;
        for (const auto& frame : entry.second.frames)
            frames.push_back(Json(Json::Array{Json(frame.address), Json(frame.ext)}));
        members[threadName(entry.first, id)] = Json(frames);
    }
    return Json(members);
}

std::string buildBody(const StackTrace& trace, const StackTrace::ThreadTraces& threadTraces,
                      const CrashReportSettings& values)
{
    const std::string log = detail::crashReportLog(dbgi::ringHead(), dbgi::ringTail());
    const std::string debuginfo = debugInfoObject().toString();
    const std::string data = trace.toJson().toString();
    const std::string traces = threadTracesObject(threadTraces).toString();

    const bool modded = !dbgi::getInfo("Mods").empty() || !dbgi::getInfo("Modified Files").empty();
    const std::string os = "Linux";
    const std::string version = dbgi::getInfo("GameVersion") + (modded ? " [m]" : "");
    const std::string versionHash = dbgi::getInfo("GameVersionHash").substr(0, 12);
    const std::string uid = std::to_string(getMachineId());
    const std::string exe = getExecutablePath().filename().string();
    const std::string type = trace.kind == 1 ? "LuaError" : "Crash";
    const std::string hash = sha1Hex(os + "##" + version + "##" + versionHash + "##" + type + "##" +
                                     values.identifier + "##" + exe + "##" + data + "##" + uid);

    return "os=" + os + "&version=" + urlEncode(version) + "&versionHash=" + urlEncode(versionHash) +
           "&data=" + urlEncode(data) + "&uid=" + urlEncode(uid) + "&exe=" + urlEncode(exe) +
           "&message=" + urlEncode(trace.message) + "&type=" + type + "&debuginfo=" + urlEncode(debuginfo) +
           "&log=" + urlEncode(log) + "&hash=" + hash + "&subtype=" + urlEncode(trace.subtype) +
           "&threadTraces=" + urlEncode(traces);
}

// One network exchange whose every step ends within the time-out.
class Exchange
{
public:
    explicit Exchange(std::chrono::milliseconds timeout) : timeout(timeout) {}

    ~Exchange()
    {
        boost::system::error_code ignored;
        socket.close(ignored);
    }

    void connect(const std::string& host, std::uint16_t port)
    {
        const tcp::resolver::results_type endpoints = resolve(host, std::to_string(port));
        run("connect", [&](auto done) {
            boost::asio::async_connect(socket, endpoints,
                                       [done](const boost::system::error_code& error, const tcp::endpoint&) {
                                           done(error);
                                       });
        });
    }

    void write(const std::string& request)
    {
        run("write", [&](auto done) {
            boost::asio::async_write(socket, boost::asio::buffer(request),
                                     [done](const boost::system::error_code& error, std::size_t) { done(error); });
        });
    }

    // Reads one byte; false at the end of the connection. Throws on a read
    // error or when the read deadline has passed.
    bool readByte(char& byte, std::chrono::steady_clock::time_point deadline)
    {
        // A socket that has met the end is not read again (the reactor would
        // not report the end a second time).
        if (peerEnded)
            return false;
        run(
            "read",
            [&](auto done) {
                socket.async_read_some(boost::asio::buffer(&byte, 1),
                                       [this, done](const boost::system::error_code& error, std::size_t) {
                                           if (error == boost::asio::error::eof)
                                           {
                                               peerEnded = true;
                                               done({});
                                           }
                                           else
                                           {
                                               done(error);
                                           }
                                       });
            },
            deadline);
        return !peerEnded;
    }

    void close()
    {
        boost::system::error_code error;
        socket.close(error);
        if (error)
            throw std::runtime_error("close: " + error.message());
    }

    std::chrono::milliseconds timeout;

private:
    // The system's name lookup cannot be cancelled, so it runs on a thread of
    // its own that is left behind when it takes too long.
    tcp::resolver::results_type resolve(const std::string& host, const std::string& service)
    {
        struct Lookup
        {
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
            boost::system::error_code error;
            tcp::resolver::results_type endpoints;
        };
        auto lookup = std::make_shared<Lookup>();
        std::thread([lookup, host, service] {
            boost::asio::io_context context;
            tcp::resolver resolver(context);
            boost::system::error_code error;
            auto endpoints = resolver.resolve(tcp::v4(), host, service, error);
            {
                std::lock_guard lock(lookup->mutex);
                lookup->error = error;
                lookup->endpoints = std::move(endpoints);
                lookup->done = true;
            }
            lookup->finished.notify_all();
        }).detach();
        std::unique_lock lock(lookup->mutex);
        if (!lookup->finished.wait_for(lock, timeout, [&] { return lookup->done; }))
            throw std::runtime_error("resolve: timed out");
        if (lookup->error)
            throw std::runtime_error("resolve: " + lookup->error.message());
        return lookup->endpoints;
    }

    template <class Start>
    void run(const char* label, Start start)
    {
        run(label, start, std::chrono::steady_clock::now() + timeout);
    }

    // Starts an operation and runs it until it completes or the deadline
    // passes; a failure or a time-out throws with the step's label.
    template <class Start>
    void run(const char* label, Start start, std::chrono::steady_clock::time_point deadline)
    {
        bool finished = false;
        boost::system::error_code result;
        start([&finished, &result](const boost::system::error_code& error) {
            finished = true;
            result = error;
        });
        io.restart();
        io.run_until(deadline);
        if (!finished)
        {
            // Abandon the step; its handler runs (cancelled) before we leave.
            boost::system::error_code ignored;
            socket.close(ignored);
            io.restart();
            io.run();
            throw std::runtime_error(std::string(label) + ": timed out");
        }
        if (result)
            throw std::runtime_error(std::string(label) + ": " + result.message());
    }

    bool peerEnded = false;
    boost::asio::io_context io;
    tcp::socket socket{io};
};

void postReport(const CrashReportSettings& values, const std::string& body)
{
    Exchange connection(values.timeout);
    connection.connect(values.host, values.port);

    std::string host = values.host;
    if (values.port != 80)
        host += ":" + std::to_string(values.port);
    const std::string request = "POST /bugtracker/stacktrace.php HTTP/1.1\r\n"
                                "Host: " +
                                host +
                                "\r\n"
                                "Connection: close\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) +
                                "\r\n"
                                "Cache-Control: max-age=0\r\n"
                                "Origin: null\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Accept: text/html\r\n"
                                "\r\n" +
                                body;
    connection.write(request);

    std::string response;
    try
    {
        // The whole answer has one read time-out, so a trickling service ends too.
        const auto deadline = std::chrono::steady_clock::now() + values.timeout;
        bool accepted = true;
        char byte = 0;
        while (response.size() < acceptedStatus.size())
        {
            if (!connection.readByte(byte, deadline))
            {
                accepted = false;
                break;
            }
            response += byte;
            if (byte != acceptedStatus[response.size() - 1])
            {
                accepted = false;
                break;
            }
        }
        if (accepted)
        {
            logLine("Crash report sent successfully!");
        }
        else
        {
            while (response.size() < maxResponse && connection.readByte(byte, deadline))
                response += byte;
            logLine("Unable to send crash report! (Invalid response)");
            logLine(escapeResponse(response));
        }
    }
    catch (const std::exception&)
    {
        const std::string first = "Unable to send crash report! (error in read())";
        const std::string second = escapeResponse(response);
        std::cout << first << std::endl << second << std::endl;
        Log::instance().fileStream() << first << std::endl << second << std::endl;
    }
    connection.close();
}

} // namespace

void setCrashReportSettings(const CrashReportSettings& values)
{
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.values = values;
}

CrashReportSettings getCrashReportSettings()
{
    Settings& s = settings();
    const auto lock = dbgi::lockOrSkip(s.mutex);
    // A crash inside a settings change: no destination is known.
    return lock.owns_lock() ? s.values : CrashReportSettings{};
}

void setSendCrashReports(bool send)
{
    sendSwitch = send;
}

bool getSendCrashReports()
{
    return sendSwitch;
}

std::string sha1Hex(const std::string& bytes)
{
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(bytes.data(), bytes.size());
    unsigned int digest[5];
    sha.get_digest(digest);
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + i * 8, 9, "%08x", digest[i]);
    return std::string(text, 40);
}

namespace detail
{

std::string crashReportLog(const std::string& head, const std::string& tail)
{
    const std::string first = trim(head);
    const std::string last = trim(tail);
    return first == last ? first : first + "\n\n ... \n\n" + last;
}

void sendCrashReport(const StackTrace& trace, const StackTrace::ThreadTraces& threadTraces)
{
    const CrashReportSettings values = getCrashReportSettings();
    if (!getSendCrashReports() || values.host.empty())
    {
        ut::out << "Crash report sending is disabled." << std::endl;
        return;
    }
    ut::out << "Sending crash report ... " << std::endl;
    try
    {
        postReport(values, buildBody(trace, threadTraces, values));
    }
    catch (const std::exception&)
    {
        logLine("Unable to send crash report!");
    }
}

} // namespace detail

} // namespace ut
