#include "common/util/diagnostics/stacktrace.h"

#include "common/util/diagnostics/log.h"
#include "common/util/json.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

ut::StackTrace nativeTrace(std::vector<ut::StackTrace::Frame> frames, const std::string& message = "")
{
    ut::StackTrace trace;
    trace.frames = std::move(frames);
    trace.message = message;
    return trace;
}

} // namespace

TEST(StackTrace, CaptureNamesTheCallingFunctions)
{
    const ut::StackTrace trace;
    EXPECT_FALSE(trace.empty());
    EXPECT_NE(trace.referenceAddress, 0u);
    EXPECT_EQ(trace.kind, 0);
    EXPECT_EQ(trace.message, "");
    ASSERT_GE(trace.frames.size(), 3u);
    EXPECT_NE(trace.toString().find("StackTrace_CaptureNamesTheCallingFunctions_Test::TestBody()"), std::string::npos)
        << trace.toString();
    EXPECT_FALSE(trace.frames[1].ext) << "the capture lies in the program's own code";
    EXPECT_EQ(ut::StackTrace().referenceAddress, trace.referenceAddress);
}

TEST(StackTrace, NativeTextListsFramesBetweenHeaderAndFooter)
{
    const std::string header = "=== STACKTRACE =====================================\n";
    const std::string footer = "===================================================";
    EXPECT_EQ(nativeTrace({}, "Boom").toString(), header + "Boom\n\n" + footer);

    ut::StackTrace::Frame external{255, "", "f", true};
    ut::StackTrace::Frame unnamed{0, "", "", false};
    ut::StackTrace::Frame withFile{16, "main.lua:3", "g", false};
    const ut::StackTrace trace = nativeTrace({external, unnamed, withFile});
    EXPECT_EQ(trace.toString(),
              header + "#1: [ext] f [0xff]\n#2: ??\n#3: g [0x10]\n\nFiles:\n - main.lua:3\n" + footer);

    std::ostringstream streamed;
    streamed << trace;
    EXPECT_EQ(streamed.str(), trace.toString());
    EXPECT_EQ(ut::toString(trace), trace.toString());
}

TEST(StackTrace, ScriptErrorTextBecomesMessageAndFrames)
{
    const ut::StackTrace trace = ut::StackTrace::fromScriptError(
        "  data/scripts/a.lua:4: attempt to index a nil value\nstack traceback:\n"
        "\t[C]: in function 'error'\n\tdata/scripts/a.lua:4: in main chunk\n");
    EXPECT_EQ(trace.kind, 1);
    EXPECT_EQ(trace.referenceAddress, 0u);
    EXPECT_EQ(trace.message, "data/scripts/a.lua:4: attempt to index a nil value");
    ASSERT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(trace.frames[0].file, "[C]");
    EXPECT_EQ(trace.frames[0].function, "'error'");
    EXPECT_EQ(trace.frames[1].file, "data/scripts/a.lua:4: in main chunk");
    EXPECT_EQ(trace.frames[1].function, "");
    EXPECT_EQ(trace.toString(), "data/scripts/a.lua:4: attempt to index a nil value\nstack traceback:\n"
                                "    [C]: in function 'error'\n    data/scripts/a.lua:4: in main chunk\n");
}

TEST(StackTrace, ScriptErrorWithoutTracebackKeepsTheWholeText)
{
    const ut::StackTrace word = ut::StackTrace::fromScriptError(" oops ");
    EXPECT_EQ(word.message, " oops ");
    EXPECT_TRUE(word.frames.empty());
    EXPECT_EQ(word.toString(), " oops \n");
    EXPECT_TRUE(ut::StackTrace::fromScriptError("").empty());
}

TEST(StackTrace, JsonFormKeepsThirtyFrames)
{
    std::vector<ut::StackTrace::Frame> frames(40, ut::StackTrace::Frame{0, "", "", false});
    frames[0] = {255, "a.lua", "f", true};
    ut::StackTrace trace = nativeTrace(frames);
    trace.referenceAddress = 4096;
    EXPECT_EQ(test::countOf(trace.toString(), "\n#"), 40);
    const std::string json = trace.toJson().toString();
    EXPECT_EQ(json.rfind("{\"referenceAddress\":4096,\"stacktrace\":[{\"address\":255,\"ext\":true,\"file\":\"a.lua\","
                         "\"function\":\"f\"},{\"ext\":false},",
                         0),
              0u)
        << json;
    EXPECT_EQ(trace.toJson().getObject().at("stacktrace").getArray().size(), 30u);
}

TEST(StackTrace, SendWithoutDestinationSaysSendingIsDisabled)
{
    test::LogCapture info(test::LogCapture::info);
    nativeTrace({}, "m").send();
    EXPECT_EQ(info.text(), "Crash report sending is disabled.\n");
}

TEST(StackTrace, PrintWritesTheCurrentTraceToStandardOutput)
{
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    ut::printStackTrace();
    std::cout.rdbuf(previous);
    const std::string text = captured.str();
    EXPECT_EQ(text.rfind("\n=== STACKTRACE", 0), 0u) << text;
    EXPECT_NE(text.find("PrintWritesTheCurrentTraceToStandardOutput"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "=\n\n");
}
