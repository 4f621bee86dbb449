#include "common/util/work/workchain.h"

#include "common/util/diagnostics/profiler.h"
#include "common/util/math/color.h"
#include "common/util/random.h"
#include "common/util/seed.h"
#include "common/util/work/format.h"

#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Packet = std::shared_ptr<ut::WorkPacket>;

// Packets that append their name to a shared log when run.
struct Recorder
{
    std::vector<std::string> runs;

    Packet operator()(const std::string& name)
    {
        return ut::make_work(name, [this, name] { runs.push_back(name); });
    }
};

int counterOf(const Packet& packet)
{
    return packet->completionCounter ? packet->completionCounter->load() : -1;
}

WorkEvent event(int kind, int worker, double time, const std::string& name, int hash = 7)
{
    return WorkEvent{kind, hash, worker, time, name};
}

ut::WorkChain::Events events(std::initializer_list<WorkEvent> list)
{
    ut::WorkChain::Events buffer(list.size() + 1);
    for (const auto& e : list)
        buffer.push_back(e);
    return buffer;
}

} // namespace

TEST(WorkChain, SinglePacketsFormAPlainSequence)
{
    Recorder make;
    ut::WorkChain chain;
    auto p1 = make("P1"), p2 = make("P2"), p3 = make("P3");
    chain.enchain(p1);
    EXPECT_EQ(chain.head, p1);
    EXPECT_EQ(chain.tail, p1);
    chain.enchain(p2);
    chain.enchain(p3);
    EXPECT_EQ(chain.head, p1);
    EXPECT_EQ(chain.tail, p3);
    EXPECT_EQ(p1->successors, std::vector<Packet>{p2});
    EXPECT_EQ(p2->successors, std::vector<Packet>{p3});
    EXPECT_FALSE(p2->completionCounter);
}

TEST(WorkChain, AGroupOnAnEmptyChainGetsAnEmptyHeadAndAJoinWhenFollowed)
{
    Recorder make;
    ut::WorkChain chain;
    auto a = make("A"), b = make("B"), q = make("Q");
    chain.enchain({a, b});
    ASSERT_TRUE(chain.head);
    EXPECT_EQ(chain.head->name, "");
    EXPECT_EQ(chain.head->nameHash, 0);
    EXPECT_EQ(chain.tail, chain.head);
    EXPECT_EQ(chain.head->successors, (std::vector<Packet>{a, b}));
    EXPECT_FALSE(a->completionCounter);

    chain.enchain(q);
    EXPECT_EQ(chain.tail, q);
    EXPECT_EQ(a->completionCounter, b->completionCounter);
    EXPECT_EQ(counterOf(a), 2);
    EXPECT_EQ(a->successors, std::vector<Packet>{q});
    EXPECT_EQ(b->successors, std::vector<Packet>{q});
}

TEST(WorkChain, AGroupBehindAGroupIsJoinedByOneEmptyPacket)
{
    Recorder make;
    ut::WorkChain chain;
    auto p = make("P"), a = make("A"), b = make("B"), c = make("C"), d = make("D"), q = make("Q");
    a->successors = {make("stale")};
    chain.enchain(p);
    std::vector<Packet> first{a, b};
    chain.enchain(std::move(first));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(chain.tail, p);
    const std::vector<Packet> second{c, d};
    chain.enchain(second);
    EXPECT_EQ(second.size(), 2u);

    const Packet join = chain.tail;
    EXPECT_EQ(join->name, "");
    EXPECT_EQ(a->successors, std::vector<Packet>{join});
    EXPECT_EQ(b->successors, std::vector<Packet>{join});
    EXPECT_EQ(counterOf(a), 2);
    EXPECT_EQ(join->successors, (std::vector<Packet>{c, d}));

    chain.enchain(q);
    EXPECT_EQ(c->successors, std::vector<Packet>{q});
    EXPECT_EQ(counterOf(d), 2);
    EXPECT_EQ(chain.tail, q);
}

TEST(WorkChain, EnchainingAChainAppendsItsHeadAndTakesItsTail)
{
    Recorder make;
    ut::WorkChain chain, other, empty;
    auto p = make("P"), x = make("X"), y = make("Y");
    chain.enchain(p);
    chain.enchain(empty);
    EXPECT_EQ(chain.tail, p);
    EXPECT_TRUE(p->successors.empty());

    other.enchain(x);
    other.enchain(std::vector<Packet>{y});
    chain.enchain(other);
    EXPECT_EQ(p->successors, std::vector<Packet>{x});
    EXPECT_EQ(chain.tail, x);
}

TEST(WorkChain, ContinueWithPutsTheChainBetweenAPacketAndItsSuccessors)
{
    Recorder make;
    auto packet = make("packet"), s = make("S"), h = make("H"), t = make("T");
    packet->successors = {s};
    ut::WorkChain chain;
    chain.enchain(h);
    chain.enchain(t);
    packet->continueWith(chain);
    EXPECT_EQ(packet->successors, std::vector<Packet>{h});
    EXPECT_EQ(t->successors, std::vector<Packet>{s});

    auto alone = make("alone");
    alone->continueWith(ut::WorkChain());
    EXPECT_TRUE(alone->successors.empty());
}

TEST(WorkChain, RefusesEmptyPacketPointers)
{
    Recorder make;
    ut::WorkChain chain;
    auto p = make("P");
    chain.enchain(p);
    EXPECT_THROW(chain.enchain(Packet()), std::invalid_argument);
    EXPECT_THROW(chain.enchain(std::vector<Packet>{make("A"), nullptr}), std::invalid_argument);
    EXPECT_EQ(chain.tail, p);
    EXPECT_TRUE(p->successors.empty());
}

TEST(WorkChain, ContinueWithAChainEndingInAGroupJoinsTheGroupFirst)
{
    Recorder make;
    auto packet = make("packet"), s = make("S"), h = make("H"), a = make("A"), b = make("B");
    packet->successors = {s};
    ut::WorkChain chain;
    chain.enchain(h);
    chain.enchain({a, b});
    packet->continueWith(chain);
    EXPECT_EQ(packet->successors, std::vector<Packet>{h});
    EXPECT_EQ(h->successors, (std::vector<Packet>{a, b}));

    ut::WorkChain whole;
    whole.enchain(packet);
    whole.runInline();
    EXPECT_EQ(make.runs, (std::vector<std::string>{"packet", "H", "A", "B", "S"}));
}

TEST(WorkChainRunInline, RunsStagesInOrderAndEachJoinOnce)
{
    Recorder make;
    ut::WorkChain chain;
    chain.enchain(make("P"));
    chain.enchain({make("A"), make("B"), make("C")});
    chain.enchain({make("D"), make("E")});
    chain.enchain(std::make_shared<ut::PoisonPill>());
    chain.enchain(make("Q"));
    chain.runInline();
    EXPECT_EQ(make.runs, (std::vector<std::string>{"P", "A", "B", "C", "D", "E", "Q"}));
}

TEST(WorkChainRunInline, SkipsCancelledPacketsAndStopsAtAnException)
{
    Recorder make;
    ut::WorkChain cancelled;
    cancelled.enchain(make("H"));
    cancelled.enchain(make("N"));
    cancelled.head->cancel();
    cancelled.runInline();
    EXPECT_TRUE(make.runs.empty());

    ut::WorkChain failing;
    failing.enchain(make("P"));
    failing.enchain(ut::make_work("F", [] { throw std::runtime_error("inline failure"); }));
    failing.enchain(make("after"));
    EXPECT_THROW(failing.runInline(), std::runtime_error);
    EXPECT_EQ(make.runs, std::vector<std::string>{"P"});
    EXPECT_FALSE(failing.head->isFinished());

    ut::WorkChain().runInline();
}

TEST(WorkChainRunInline, ProfiledRunsEnterOneSectionPerPacketName)
{
    Recorder make;
    ut::WorkChain chain;
    chain.enchain(make("update"));
    chain.enchain({make("physics"), make("physics")});
    chain.enchain(make("broadcast"));

    Profiler profiler("frame");
    chain.runInline(profiler);
    EXPECT_EQ(make.runs, (std::vector<std::string>{"update", "physics", "physics", "broadcast"}));
    const auto root = profiler.result();
    std::vector<std::string> names;
    for (const auto& child : root->children)
        names.push_back(child->name);
    // Both runs of "physics" stay in one re-entered section.
    EXPECT_EQ(names, (std::vector<std::string>{"update", "physics", "broadcast"}));

    // Without a running profiler the packets simply run.
    Profiler idle;
    ut::WorkChain again;
    again.enchain(make("alone"));
    again.runInline(idle);
    EXPECT_EQ(make.runs.back(), "alone");
    EXPECT_FALSE(idle.isRunning());
    EXPECT_EQ(idle.result(), nullptr);
}

TEST(WorkChainRunInline, ProfiledSectionIsClosedWhenAPacketThrows)
{
    Recorder make;
    ut::WorkChain failing;
    failing.enchain(ut::make_work("F", [] { throw std::runtime_error("profiled inline failure"); }));
    failing.enchain(make("after"));
    Profiler profiler("frame");
    EXPECT_THROW(failing.runInline(profiler), std::runtime_error);
    EXPECT_TRUE(make.runs.empty());
    // The open section is the root again: a new section becomes its child.
    profiler.section("next");
    profiler.done();
    const auto root = profiler.result();
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->name, "F");
    EXPECT_EQ(root->children[1]->name, "next");
}

TEST(WorkChainDump, TextListsEachPathToAPacket)
{
    Recorder make;
    ut::WorkChain chain;
    auto p = make("P"), a = make("A"), b = make("B"), q = make("Q");
    chain.enchain(p);
    chain.enchain({a, b});
    chain.enchain(q);
    std::ostringstream text;
    chain.toString(text);
    const std::string dump = text.str();

    auto d = [](const Packet& packet) {
        std::ostringstream s;
        s << static_cast<const void*>(packet.get()) << " '" << packet->name << "'";
        return s.str();
    };
    const std::string expected = "WorkChain head: " + d(p) + ", tail: " + d(q) + "\n" + d(p) + "\ncontinuations: \n" +
                                 " -> " + d(a) + " counter: 2\n -> " + d(b) + " counter: 2\n\n" + d(a) +
                                 "\ncontinuations: \n -> " + d(q) + "\n\n" + d(b) + "\ncontinuations: \n -> " + d(q) +
                                 "\n\n" + d(q) + "\n\n" + d(q) + "\n\n";
    EXPECT_EQ(dump, expected);
}

TEST(WorkChainDump, DotWritesEveryNodeOnceAndWarnsOfSecondArrivals)
{
    Recorder make;
    ut::WorkChain chain;
    auto p = make("P"), a = make("A"), b = make("B"), q = make("Q");
    chain.enchain(p);
    chain.enchain({a, b});
    chain.enchain(q);

    std::vector<Packet> byAddress{p, a, b, q};
    std::sort(byAddress.begin(), byAddress.end());
    const std::map<Packet, std::string> ids{{p, "id_0"}, {a, "id_1"}, {b, "id_2"}, {q, "id_3"}};
    std::string expected = "digraph WorkChain\n{\n";
    for (const auto& packet : byAddress)
        expected += "    " + ids.at(packet) + " [label=\"" + packet->name + "\"];\n";
    for (const auto& packet : byAddress)
    {
        for (const auto& successor : packet->successors)
        {
            expected += "    " + ids.at(packet) + " -> " + ids.at(successor);
            if (packet != p)
                expected += " [label=\"2\"]";
            expected += ";\n";
        }
    }
    expected += "}\n";

    std::ostringstream dot;
    testing::internal::CaptureStdout();
    chain.toDot(dot);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dot.str(), expected);
    EXPECT_EQ(printed, "Warning: detected potential circular dependency to 'Q'.\n");

    std::ostringstream empty;
    ut::WorkChain().toDot(empty);
    EXPECT_EQ(empty.str(), "digraph WorkChain\n{\n}\n");
}

TEST(WorkChainTimeline, EmptyListsGiveBareDocuments)
{
    const ut::WorkChain::Events none(4);
    EXPECT_EQ(ut::WorkChain::toSvg(none), "<svg>\n</svg>\n");
    const std::string trace = ut::WorkChain::toChromeTrace(none);
    EXPECT_EQ(trace.rfind("{\"traceEvents\": [\n\n], \"meta_user\": ", 0), 0u) << trace;
    rapidjson::Document document;
    document.Parse(trace.c_str());
    ASSERT_FALSE(document.HasParseError()) << trace;
    EXPECT_EQ(document["traceEvents"].Size(), 0u);
    EXPECT_EQ(std::string(document["meta_cpu_count"].GetString()),
              std::to_string(std::thread::hardware_concurrency()));
}

TEST(WorkChainTimeline, LongPausesAreCutToAFixedWidth)
{
    const auto list = events({event(0, 0, 1.0, "A"), event(1, 0, 1.002, "A"), event(0, 0, 1.007, "B"),
                              event(1, 0, 1.008, "B"), event(0, 0, 1.0085, "C"), event(1, 0, 1.009, "C")});
    const std::string svg = ut::WorkChain::toSvg(list);
    EXPECT_NE(svg.find("  <rect x=\"0\" y=\"0\" width=\"300\" height=\"15\" fill=\"#"), std::string::npos) << svg;
    EXPECT_NE(svg.find("    <title>#0\nA\n2 ms</title>\n  </rect>\n"), std::string::npos) << svg;
    // The 5 ms gap becomes 0.45 ms on the axis; the 0.5 ms gap stays as it is.
    EXPECT_NE(svg.find("  <rect x=\"303.75\" y=\"0\" width=\"67.5\" height=\"16.5\" fill=\"#D0D0D0\">\n"
                       "    <title>Long pause of 5 ms</title>\n"),
              std::string::npos)
        << svg;
    EXPECT_EQ(test::countOf(svg, "Long pause"), 1);
    EXPECT_NE(svg.find("  <rect x=\"375\" y=\"0\" width=\"150\" height=\"15\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("  <rect x=\"600\" y=\"0\" width=\"75\" height=\"15\""), std::string::npos) << svg;
}

TEST(WorkChainTimeline, AFarLaterRunStartsANewBand)
{
    // Past 12.5 ms on the axis the next run after a long pause wraps into band 1,
    // 3.6 rows of 15 units further down, 0.1 ms after the band's start.
    const auto list = events({event(0, 0, 1.0, "A"), event(1, 0, 1.013, "A"), event(0, 0, 1.02, "B"),
                              event(1, 0, 1.021, "B")});
    const std::string svg = ut::WorkChain::toSvg(list);
    EXPECT_NE(svg.find("  <rect x=\"15\" y=\"54\" width=\"150\" height=\"15\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>Long pause of 7 ms</title>"), std::string::npos) << svg;
}

TEST(WorkChainTimeline, BackwardRectanglesAreSkippedButNumbered)
{
    const auto list = events({event(0, 0, 1.003, "back"), event(1, 0, 1.0025, "back"), event(0, 0, 1.003, "fwd"),
                              event(1, 0, 1.0035, "fwd"), event(1, 2, 1.004, "orphan")});
    const std::string svg = ut::WorkChain::toSvg(list);
    EXPECT_EQ(svg.find("#0\nback"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>#1\nfwd\n"), std::string::npos) << svg;
    // An end without a begin starts at the axis origin; worker 2 sits two rows down.
    EXPECT_NE(svg.find("  <rect x=\"0\" y=\"0\" width=\"75\" height=\"15\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("  <rect x=\"0\" y=\"33\" width=\"150\" height=\"15\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>#2\norphan\n"), std::string::npos) << svg;
}

TEST(WorkChainTimeline, ColoursFollowTheNameHashWithoutLeadingZeros)
{
    auto expectedColour = [](int hash) {
        Random random{Seed(int64_t(hash))};
        const float value = random.getFloat(0.5f, 1.0f);
        const float saturation = random.getFloat(0.2f, 1.0f);
        const int hue = random.getInt(0, 360);
        return int(ColorHSV(float(hue), saturation, value).toInt() & 0xFFFFFFu);
    };
    int hash = -1;
    for (int k = -100000; k < 100000 && hash == -1; ++k)
    {
        if (expectedColour(k) < 0x100000)
            hash = k;
    }
    ASSERT_NE(hash, -1);
    const int colour = expectedColour(hash);
    std::ostringstream hex;
    hex << std::uppercase << std::hex << colour;
    ASSERT_LT(hex.str().size(), 6u);

    const auto list = events({event(0, 0, 1.0, "dark", hash), event(1, 0, 1.001, "dark", hash)});
    std::string svg;
    std::thread([&] { svg = ut::WorkChain::toSvg(list); }).join();
    EXPECT_NE(svg.find("fill=\"#" + hex.str() + "\">"), std::string::npos) << svg;
    EXPECT_EQ(ut::WorkChain::toSvg(list), svg);
}

TEST(WorkChainTimeline, NamesAreEscapedForThePageAndTheTrace)
{
    const std::string name = "a\"b\\<c>&d\x01";
    const auto list = events({event(0, 3, 1.0, name), event(1, 3, 1.5, name)});
    const std::string svg = ut::WorkChain::toSvg(list);
    EXPECT_NE(svg.find("<title>#0\na&quot;b\\&lt;c&gt;&amp;d?\n"), std::string::npos) << svg;

    const std::string trace = ut::WorkChain::toChromeTrace(list);
    rapidjson::Document document;
    document.Parse(trace.c_str());
    ASSERT_FALSE(document.HasParseError()) << trace;
    EXPECT_EQ(std::string(document["traceEvents"][0]["name"].GetString()), name);
}

TEST(WorkChainTimeline, TraceHoldsOneCompleteEventPerRunByWorker)
{
    const auto list = events({event(0, 1, 1.0, "first"), event(1, 1, 1.5, "first"), event(1, 0, 1.75, "orphan"),
                              event(0, 1, 2.0, "second"), event(1, 1, 2.25, "second"), event(5, 1, 3.0, "other")});
    const std::string trace = ut::WorkChain::toChromeTrace(list);
    rapidjson::Document document;
    document.Parse(trace.c_str());
    ASSERT_FALSE(document.HasParseError()) << trace;
    const auto& spans = document["traceEvents"];
    ASSERT_EQ(spans.Size(), 3u);
    struct Expected
    {
        int tid;
        int64_t ts;
        int64_t dur;
        const char* name;
    };
    const Expected expected[] = {{0, 1000000, 750000, "orphan"}, {1, 1000000, 500000, "first"},
                                 {1, 2000000, 250000, "second"}};
    for (rapidjson::SizeType i = 0; i < spans.Size(); ++i)
    {
        const auto& span = spans[i];
        EXPECT_EQ(span["pid"].GetInt(), 1);
        EXPECT_STREQ(span["ph"].GetString(), "X");
        EXPECT_STREQ(span["args"]["selectable"].GetString(), "yup");
        EXPECT_EQ(span["tid"].GetInt(), expected[i].tid);
        EXPECT_EQ(span["ts"].GetInt64(), expected[i].ts);
        EXPECT_EQ(span["dur"].GetInt64(), expected[i].dur);
        EXPECT_STREQ(span["name"].GetString(), expected[i].name);
    }
    EXPECT_NE(trace.find("}\n], \"meta_user\": "), std::string::npos);
    EXPECT_EQ(trace.back(), '\n');
}
