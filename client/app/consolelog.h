#pragma once

#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/color.h"

#include <boost/circular_buffer.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The recent output of the log as coloured text lines for the console
// windows: owns text sinks, each with a colour, and moves what arrived in them
// into a ring of the newest lines. The client owns exactly one from start-up to
// end. Sinks are written from any thread; update, addText and the readers of
// the lines run on the main thread.
class ConsoleLog
{
public:
    using Line = std::pair<std::string, Color>;
    using Lines = boost::circular_buffer<Line>;
    using DestructionListener = std::function<void(ConsoleLog&)>;

    static constexpr size_t maxLines = 500;

    // No sinks yet; the lines hold one empty line in opaque white.
    ConsoleLog();
    // Removes the info and error sinks from the log's channels, then calls
    // every destruction listener with this capture.
    ~ConsoleLog();
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // Adds the info sink (white) and the error sink (light red) and registers
    // them with the log's info and error channels. Later calls change nothing.
    void initialize();
    // A new empty sink whose text arrives in that colour. Its writers write
    // under sinksMutex (update empties it under that lock).
    std::shared_ptr<std::stringstream> addSink(const Color& color);
    void addDestructionListener(DestructionListener listener);

    // Moves the text of every sink, in order of creation, into the lines.
    void update();
    // Tabs become eight spaces. The text continues the newest line up to its
    // first line break when that line is blank or has the same colour; every
    // further piece becomes a new line. Beyond maxLines the oldest go.
    void addText(const std::string& text, const Color& color);

    // Newest first.
    const Lines& getLines() const { return lines; }

    // Guards the sinks made by addSink against their writers; the info and
    // error sinks are guarded by the log channels' own mutexes.
    ut::TrackedMutex<std::mutex> sinksMutex;

private:
    // The log channel's mutex for the info and error sinks, else null.
    std::mutex* channelMutexOf(const std::stringstream* sink);

    std::vector<DestructionListener> destructionListeners;
    std::shared_ptr<std::stringstream> infoSink;
    std::shared_ptr<std::stringstream> errorSink;
    std::vector<std::pair<std::shared_ptr<std::stringstream>, Color>> sinks;
    Lines lines;
};
