#include "common/net/partialmessageprocessor.h"

#include "common/net/networkmessage.h"
#include "common/util/diagnostics/log.h"

#include <algorithm>

namespace
{

void logDropped(const NetworkMessage& message, const char* reason)
{
    Log::instance().fileStream() << "PartialMessageProcessor: dropped part " + std::to_string(message.partIndex) +
                                        " of " + std::to_string(message.partCount) + ", seqnum " +
                                        std::to_string(message.seqnum) + ": " + reason + "\n"
                                 << std::flush;
}

} // namespace

std::shared_ptr<NetworkMessage> PartialMessageProcessor::process(NetworkMessage& message)
{
    const uint32_t partCount = uint32_t(message.partCount);
    if (partCount <= 1)
        return std::make_shared<NetworkMessage>(std::move(message));

    if (partCount > maxPartCount)
    {
        logDropped(message, "too many parts");
        return nullptr;
    }
    if (message.partIndex < 0 || uint32_t(message.partIndex) >= partCount)
    {
        logDropped(message, "index outside the part count");
        return nullptr;
    }

    auto entry = parts.find(message.seqnum);
    if (entry == parts.end())
    {
        // The oldest unfinished message makes room for a new one.
        if (parts.size() >= maxPendingMessages)
            drop(parts.begin());
        entry = parts.emplace(message.seqnum, std::vector<DataStream>()).first;
    }
    std::vector<DataStream>& pieces = entry->second;
    for (size_t i = partCount; i < pieces.size(); ++i)
        pendingBytes -= pieces[i].size();
    pieces.resize(partCount);

    // A repeated part replaces the one held; its bytes leave the count only
    // with it, so that dropping the entry subtracts them once.
    DataStream& piece = pieces[size_t(message.partIndex)];
    const uint64_t others = pendingBytes - piece.size();
    if (others + message.body.size() > byteLimit)
    {
        logDropped(message, "too many bytes pending");
        drop(entry);
        return nullptr;
    }
    pendingBytes = others + message.body.size();
    piece = std::move(message.body);

    if (std::any_of(pieces.begin(), pieces.end(), [](const DataStream& p) { return p.size() == 0; }))
        return nullptr;

    DataStream joined;
    joined.concatenate(pieces);
    auto whole = std::make_shared<NetworkMessage>();
    joined >> *whole;
    drop(entry);
    return whole;
}

void PartialMessageProcessor::drop(std::map<int32_t, std::vector<DataStream>>::iterator entry)
{
    for (const DataStream& piece : entry->second)
        pendingBytes -= piece.size();
    parts.erase(entry);
}
