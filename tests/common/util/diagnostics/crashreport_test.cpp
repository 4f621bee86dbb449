#include "common/util/diagnostics/crashreport.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/systeminfo.h"
#include "common/util/json.h"
#include "tests/common/util/reportstub.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

using namespace std::chrono_literals;

namespace
{

// Points the process's report settings at the loopback stub while it lives.
class ReportTarget
{
public:
    explicit ReportTarget(std::uint16_t port, std::chrono::milliseconds timeout = 10s)
        : previous(ut::getCrashReportSettings())
    {
        ut::CrashReportSettings settings = previous;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.timeout = timeout;
        ut::setCrashReportSettings(settings);
    }
    ~ReportTarget() { ut::setCrashReportSettings(previous); }

private:
    ut::CrashReportSettings previous;
};

// What the sender writes to standard output (and the information channel's
// copy of it) while the object lives.
class StandardOutput
{
public:
    StandardOutput() : previous(std::cout.rdbuf(text.rdbuf())) {}
    ~StandardOutput() { std::cout.rdbuf(previous); }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* previous;
};

// A registry entry that is removed again when the object ends.
struct RegistryEntry
{
    RegistryEntry(std::string key, const std::string& text) : key(std::move(key)) { ut::dbgi::registerInfo(this->key, text); }
    ~RegistryEntry() { ut::dbgi::unregisterInfo(key); }
    std::string key;
};

ut::StackTrace traceWithMessage(const std::string& message)
{
    ut::StackTrace trace = ut::StackTrace::fromScriptError("");
    trace.kind = 0;
    trace.message = message;
    trace.referenceAddress = 4096;
    trace.frames.push_back({255, "", "main", false});
    return trace;
}

std::string urlDecode(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            decoded += text[i];
        }
    }
    return decoded;
}

// The form's fields in order, values still encoded.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& request)
{
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    std::vector<std::pair<std::string, std::string>> fields;
    std::istringstream parts(body);
    std::string part;
    while (std::getline(parts, part, '&'))
    {
        const auto equals = part.find('=');
        fields.emplace_back(part.substr(0, equals), part.substr(equals + 1));
    }
    return fields;
}

std::string field(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& key)
{
    for (const auto& [name, value] : fields)
    {
        if (name == key)
            return value;
    }
    return "<missing>";
}

// The digest by the system's own tool, for comparison.
std::string sha1sum(const std::string& bytes)
{
    test::TempFolder folder;
    const std::string path = folder.file("hashed");
    std::ofstream(path, std::ios::binary) << bytes;
    FILE* pipe = popen(("sha1sum '" + path + "'").c_str(), "r");
    char digest[41] = {};
    if (!pipe || std::fread(digest, 1, 40, pipe) != 40)
        digest[0] = 0;
    if (pipe)
        pclose(pipe);
    return digest;
}

struct Sent
{
    std::string request;
    std::string output;
    std::uint16_t port;
};

// Sends the trace to a stub that accepts it.
Sent sendToStub(const ut::StackTrace& trace, const ut::StackTrace::ThreadTraces& threads = {})
{
    test::ReportStub stub;
    ReportTarget target(stub.port);
    StandardOutput output;
    trace.send(threads);
    EXPECT_TRUE(stub.waitForRequests(1));
    const auto requests = stub.received();
    return {requests.empty() ? std::string() : requests[0], output.str(), stub.port};
}

} // namespace

TEST(CrashReport, Sha1MatchesTheStandardDigests)
{
    EXPECT_EQ(ut::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ut::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(CrashReport, NothingIsSentWithoutAHostOrWithTheSwitchOff)
{
    test::ReportStub stub;
    {
        StandardOutput output;
        EXPECT_TRUE(ut::getCrashReportSettings().host.empty());
        traceWithMessage("x").send();
        EXPECT_EQ(output.str(), "Crash report sending is disabled.\n");
    }
    {
        ReportTarget target(stub.port);
        ut::setSendCrashReports(false);
        StandardOutput output;
        traceWithMessage("x").send();
        ut::setSendCrashReports(true);
        EXPECT_EQ(output.str(), "Crash report sending is disabled.\n");
    }
    EXPECT_TRUE(stub.received().empty());
}

TEST(CrashReport, RequestCarriesTheFormFieldsInOrderWithAReproducibleHash)
{
    RegistryEntry version("GameVersion", "1.2.3");
    RegistryEntry hash("GameVersionHash", std::string(40, 'f'));
    RegistryEntry modified("Modified Files", "scripts/ai.lua");
    RegistryEntry empty("Empty Entry", "x");
    ut::dbgi::getInfoSlot("Empty Entry")->set("");
    ut::StackTrace::ThreadTraces threads;
    ut::StackTrace other = traceWithMessage("");
    threads[std::this_thread::get_id()] = {"Worker", other};

    const Sent sent = sendToStub(traceWithMessage("a b\r\nc"), threads);
    const std::string& request = sent.request;
    EXPECT_EQ(sent.output, "Sending crash report ... \nCrash report sent successfully!\n");

    const std::string header = request.substr(0, request.find("\r\n\r\n") + 4);
    const std::string body = request.substr(header.size());
    EXPECT_EQ(header, "POST /bugtracker/stacktrace.php HTTP/1.1\r\n"
                      "Host: 127.0.0.1:" + std::to_string(sent.port) + "\r\n"
                          "Connection: close\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\n"
                          "Cache-Control: max-age=0\r\n"
                          "Origin: null\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "Accept: text/html\r\n\r\n");

    const auto fields = formFields(request);
    std::vector<std::string> keys;
    for (const auto& entry : fields)
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"os", "version", "versionHash", "data", "uid", "exe", "message", "type",
                                               "debuginfo", "log", "hash", "subtype", "threadTraces"}));
    EXPECT_EQ(field(fields, "os"), "Linux");
    EXPECT_EQ(urlDecode(field(fields, "version")), "1.2.3 [m]");
    EXPECT_EQ(field(fields, "versionHash"), "ffffffffffff");
    EXPECT_EQ(field(fields, "message"), "a%20b%0Ac");
    EXPECT_EQ(field(fields, "type"), "Crash");
    EXPECT_EQ(field(fields, "subtype"), "");
    EXPECT_EQ(urlDecode(field(fields, "data")),
              "{\"referenceAddress\":4096,\"stacktrace\":[{\"address\":255,\"ext\":false,\"function\":\"main\"}]}");
    EXPECT_EQ(field(fields, "uid"), std::to_string(ut::getMachineId()));
    EXPECT_EQ(urlDecode(field(fields, "exe")), ut::getExecutablePath().filename().string());

    const ut::Json debuginfo = ut::Json::parse(urlDecode(field(fields, "debuginfo")));
    EXPECT_EQ(debuginfo.getObject().at("Modified Files").getString(), "scripts/ai.lua");
    EXPECT_EQ(debuginfo.getObject().count("GameVersion"), 0u);
    EXPECT_EQ(debuginfo.getObject().count("GameVersionHash"), 0u);
    EXPECT_EQ(debuginfo.getObject().count("Empty Entry"), 0u);

    std::ostringstream threadName;
    threadName << "Worker (" << std::this_thread::get_id() << ")";
    EXPECT_EQ(urlDecode(field(fields, "threadTraces")), "{\"" + threadName.str() + "\":[[255,false]]}");

    const std::string hashText = "Linux##1.2.3 [m]##ffffffffffff##Crash##" + ut::getCrashReportSettings().identifier +
                                 "##" + urlDecode(field(fields, "exe")) + "##" + urlDecode(field(fields, "data")) +
                                 "##" + field(fields, "uid");
    EXPECT_EQ(field(fields, "hash"), sha1sum(hashText));
}

TEST(CrashReport, ScriptTraceIsALuaErrorAndNoThreadsAnEmptyObject)
{
    ut::StackTrace trace = ut::StackTrace::fromScriptError("boom");
    trace.subtype = "Assertion";
    const auto fields = formFields(sendToStub(trace).request);
    EXPECT_EQ(field(fields, "type"), "LuaError");
    EXPECT_EQ(field(fields, "subtype"), "Assertion");
    EXPECT_EQ(field(fields, "threadTraces"), "%7B%7D");
    EXPECT_EQ(field(fields, "version"), "");
}

TEST(CrashReport, LogTrailIsTheHeadAndTheTailOnceTheRingWrapped)
{
    EXPECT_EQ(ut::detail::crashReportLog("", ""), "");
    EXPECT_EQ(ut::detail::crashReportLog(" start\n", "start"), "start");
    EXPECT_EQ(ut::detail::crashReportLog("start", "end\n"), "start\n\n ... \n\nend");
}

TEST(CrashReport, AnswersOtherThanAcceptedAreLoggedWithTheResponse)
{
    struct Case
    {
        test::ReportStub::Mode mode;
        std::string answer;
        std::string expected;
    };
    const Case cases[] = {
        {test::ReportStub::Mode::answer, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         "Unable to send crash report! (Invalid response)\nHTTP/1.1 200 OK\\r\\nContent-Length: 0\\r\\n\\r\\n\n"},
        {test::ReportStub::Mode::answer, "HTTP/1.1 202", "Unable to send crash report! (Invalid response)\nHTTP/1.1 202\n"},
        {test::ReportStub::Mode::closeEarly, "", "Unable to send crash report! (Invalid response)\n\n"},
        {test::ReportStub::Mode::answer, "HTTP/1.1 500 " + std::string(8000, 'x'),
         "Unable to send crash report! (Invalid response)\nHTTP/1.1 500 " + std::string(4096 - 13, 'x') + "\n"},
    };
    for (const auto& c : cases)
    {
        test::ReportStub stub(c.mode, c.answer);
        ReportTarget target(stub.port);
        StandardOutput output;
        traceWithMessage("m").send();
        EXPECT_EQ(output.str(), "Sending crash report ... \n" + c.expected) << c.answer.substr(0, 20);
    }
}

TEST(CrashReport, SilentServiceIsGivenUpAfterTheTimeOut)
{
    test::ReportStub stub(test::ReportStub::Mode::silent);
    ReportTarget target(stub.port, 200ms);
    StandardOutput output;
    traceWithMessage("m").send();
    EXPECT_EQ(output.str(), "Sending crash report ... \nUnable to send crash report! (error in read())\n\n");
    EXPECT_EQ(stub.received().size(), 1u);
}

TEST(CrashReport, UnreachableServiceIsLoggedAndTheCallerGoesOn)
{
    std::uint16_t port = 0;
    {
        test::ReportStub closed;
        port = closed.port;
    }
    ReportTarget target(port, 2s);
    StandardOutput output;
    traceWithMessage("m").send();
    EXPECT_EQ(output.str(), "Sending crash report ... \nUnable to send crash report!\n");
}
