#pragma once

#include "common/data/datastream.h"
#include "common/entity/basecomponent.h"
#include "common/entity/programhooks.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace test
{

// Program hooks like the server's change reporting, installed while the
// object lives: records every sync mark as (component, full update) and every
// component event with its payload's bytes.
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
        const auto* data = static_cast<const uint8_t*>(payload.data());
        events.push_back({&component, std::vector<uint8_t>(data, data + payload.size()), mode});
    }

    struct Event
    {
        const cp::BaseComponent* component;
        std::vector<uint8_t> bytes;
        int mode;
    };

    std::vector<std::pair<const cp::BaseComponent*, bool>> marks;
    std::vector<Event> events;

private:
    ProgramHooks* previous;
};

} // namespace test
