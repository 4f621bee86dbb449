#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/scripthost.h"
#include "common/entity/scripts.h"
#include "tests/support/script/fakescript.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem/operations.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace test
{

// The entity's scripts for tests, in the scripts' slot: names recorded by
// index, scripts made by a fake factory from the first candidate file of the
// name that exists in the source tree (else the first candidate), and
// removals told to the receivers while the script exists. With `running`
// clear nothing loads, as before the entity's scripts start.
class FakeScriptHost : public cp::BaseComponent, public cp::ScriptHost
{
public:
    static constexpr int Type = 10;
    static constexpr int Slot = 9;

    explicit FakeScriptHost(FakeScriptFactory& factory, bool running = true)
        : BaseComponent(nullptr, Type, Slot), factory(factory), running(running)
    {
    }
    // A host with the same factory and switch and no scripts.
    FakeScriptHost* clone() const override { return new FakeScriptHost(factory, running); }

    int getNewScriptIndex() override
    {
        if (forcedIndex)
            return *forcedIndex;
        int index = 0;
        while (names.contains(index))
            ++index;
        return index;
    }
    bool hasScript(int index) const override { return names.contains(index); }
    void insertScriptName(int index, const std::string& name) override { names[index] = name; }
    lua::ICallableScript* loadScript(int index) override
    {
        if (!running || !names.contains(index))
            return nullptr;
        const auto candidates = cp::entityScriptCandidates(names.at(index));
        if (candidates.empty())
            return nullptr;
        std::string path = candidates.front();
        for (const auto& candidate : candidates)
        {
            if (boost::filesystem::is_regular_file(test::sourcePath(candidate)))
            {
                path = candidate;
                break;
            }
        }
        loaded[index] = factory.fromLoaderPath(path);
        return loaded[index].get();
    }
    void startScript(int index) override { started[index] = true; }
    lua::ICallableScript* findScript(int index) const override
    {
        const auto it = loaded.find(index);
        return it == loaded.end() ? nullptr : it->second.get();
    }
    int getScriptIndex(const Script* script) const override
    {
        for (const auto& [index, loadedScript] : loaded)
            if (handle(loadedScript.get()) == script)
                return index;
        return -1;
    }
    void removeScript(int index) override
    {
        if (!names.erase(index))
            return;
        started.erase(index);
        const auto it = loaded.find(index);
        if (it == loaded.end())
            return;
        ++removals;
        receivers.notify([&](cp::ScriptsCallbackReceiver& r) { r.onScriptRemoved(nullptr, handle(it->second.get())); });
        loaded.erase(index);
    }
    void registerCallbackReceiver(cp::ScriptsCallbackReceiver* receiver, int32_t order) override
    {
        receivers.add(receiver, order);
    }

    // The fake script loaded under the index; null when none.
    FakeScript* script(int index) const { return dynamic_cast<FakeScript*>(findScript(index)); }
    // The handle under which the receivers hear of a script; never dereferenced.
    static Script* handle(lua::ICallableScript* script) { return reinterpret_cast<Script*>(script); }

    FakeScriptFactory& factory;
    bool running;
    std::optional<int> forcedIndex;
    std::map<int, std::string> names;
    std::map<int, std::unique_ptr<lua::ICallableScript>> loaded;
    std::map<int, bool> started;
    int removals = 0;
    cp::ReceiverRegistry<cp::ScriptsCallbackReceiver> receivers;
};

} // namespace test
