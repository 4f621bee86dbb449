#include "client/app/consolelog.h"

#include "common/util/diagnostics/log.h"

#include <algorithm>
#include <cctype>

namespace
{

const Color white(255, 255, 255, 255);
const Color lightRed(255, 255, 85, 85);

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin))
    {
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    pieces.push_back(text.substr(begin));
    return pieces;
}

// Everything written into the sink so far; the sink is left empty.
std::string takeText(std::stringstream& sink)
{
    std::string text = sink.str();
    if (!text.empty())
    {
        sink.str(std::string());
        sink.clear();
    }
    return text;
}

} // namespace

ConsoleLog::ConsoleLog() : lines(maxLines)
{
    lines.push_front(Line(std::string(), white));
}

ConsoleLog::~ConsoleLog()
{
    auto& logSinks = ut::LogSinks::instance();
    if (infoSink)
        logSinks.removeInfoSink(infoSink.get());
    if (errorSink)
        logSinks.removeErrorSink(errorSink.get());
    for (auto& listener : destructionListeners)
        listener(*this);
}

void ConsoleLog::initialize()
{
    if (infoSink)
        return; // registered once only: the destructor removes one pair
    infoSink = addSink(white);
    errorSink = addSink(lightRed);
    auto& logSinks = ut::LogSinks::instance();
    logSinks.addInfoSink(infoSink.get());
    logSinks.addErrorSink(errorSink.get());
}

std::shared_ptr<std::stringstream> ConsoleLog::addSink(const Color& color)
{
    auto sink = std::make_shared<std::stringstream>();
    sink->imbue(std::locale::classic());
    sinks.emplace_back(sink, color);
    return sink;
}

void ConsoleLog::addDestructionListener(DestructionListener listener)
{
    destructionListeners.push_back(std::move(listener));
}

std::mutex* ConsoleLog::channelMutexOf(const std::stringstream* sink)
{
    auto& logSinks = ut::LogSinks::instance();
    if (sink == infoSink.get())
        return &logSinks.infoMutex;
    if (sink == errorSink.get())
        return &logSinks.errorMutex;
    return nullptr;
}

void ConsoleLog::update()
{
    for (const auto& [sink, color] : sinks)
    {
        std::string text;
        if (std::mutex* channelMutex = channelMutexOf(sink.get()))
        {
            // Taken plainly: a deadlock report would itself write to a channel.
            std::lock_guard lock(*channelMutex);
            text = takeText(*sink);
        }
        else
        {
            UT_TIMED_LOCK(lock, sinksMutex);
            text = takeText(*sink);
        }
        if (!text.empty())
            addText(text, color);
    }
}

void ConsoleLog::addText(const std::string& text, const Color& color)
{
    std::string expanded;
    expanded.reserve(text.size());
    for (char c : text)
    {
        if (c == '\t')
            expanded += "        ";
        else
            expanded += c;
    }

    std::vector<std::string> pieces = splitLines(expanded);
    auto piece = pieces.begin();
    Line& newest = lines.front();
    if (isBlank(newest.first) || newest.second == color)
    {
        newest.first += *piece;
        newest.second = color;
        ++piece;
    }
    for (; piece != pieces.end(); ++piece)
        lines.push_front(Line(std::move(*piece), color));
}
