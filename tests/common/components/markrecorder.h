#pragma once

#include "common/data/datastream.h"
#include "common/entity/basecomponent.h"
#include "common/entity/programhooks.h"

#include <utility>
#include <vector>

namespace test
{

// Program hooks like the server's change reporting, installed while the
// object lives: records every sync mark as (component, full update) and
// every component event.
class MarkRecorder : public ProgramHooks
{
public:
    MarkRecorder() : previous(ProgramHooks::install(this)) {}
    ~MarkRecorder() override { ProgramHooks::install(previous); }
    MarkRecorder(const MarkRecorder&) = delete;
    MarkRecorder& operator=(const MarkRecorder&) = delete;

    void markForSync(cp::BaseComponent& component, bool fullUpdate) override
    {
        marks.emplace_back(&component, fullUpdate);
    }

    void sendComponentEvent(const cp::BaseComponent& component, const DataStream& payload, int mode) override
    {
        events.push_back({&component, payload, mode});
    }

    std::vector<std::pair<const cp::BaseComponent*, bool>> marks;

    struct Event
    {
        const cp::BaseComponent* component;
        DataStream payload;
        int mode;

        std::vector<uint8_t> bytes() const
        {
            const auto* data = static_cast<const uint8_t*>(payload.data());
            return std::vector<uint8_t>(data, data + payload.size());
        }
    };
    std::vector<Event> events;

private:
    ProgramHooks* previous;
};

} // namespace test
