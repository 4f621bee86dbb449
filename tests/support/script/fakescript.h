#pragma once

#include "common/script/callablescript.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test
{

// A callable script for tests: functions and globals set by the test, a status
// it may change, and a record of every call that ran.
class FakeScript : public lua::ICallableScript
{
public:
    using Function = std::function<std::vector<LuaValueEx>(const std::vector<LuaValueEx>&)>;
    struct Call
    {
        std::string function;
        std::vector<LuaValueEx> arguments;
    };

    Status getStatus() const override { return status; }
    bool isFunctionDefined(const std::string& function) const override
    {
        return status == Status::Usable && functions.contains(function);
    }
    // Records the call when it runs; a function named in `failing` runs and
    // fails as a script error would.
    std::optional<std::vector<LuaValueEx>> call(const std::string& function,
                                                const std::vector<LuaValueEx>& arguments) override
    {
        if (!isFunctionDefined(function))
            return std::nullopt;
        calls.push_back({function, arguments});
        if (failing.contains(function))
            return std::nullopt;
        return functions.at(function)(arguments);
    }
    LuaValueEx getVariable(const std::string& name) const override
    {
        const auto it = variables.find(name);
        return status == Status::Usable && it != variables.end() ? it->second : LuaValueEx();
    }

    int callsOf(const std::string& function) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.function == function ? 1 : 0;
        return count;
    }

    Status status = Status::Usable;
    std::map<std::string, Function> functions;
    std::set<std::string> failing;
    std::map<std::string, LuaValueEx> variables;
    std::vector<Call> calls;
};

// Makes the fake scripts that the test registered under a name or path, and
// failed ones for any other; records what it was asked for.
class FakeScriptFactory : public lua::ICallableScriptFactory
{
public:
    std::unique_ptr<lua::ICallableScript> fromText(const std::string& name, const std::string&) override
    {
        return make(name);
    }
    std::unique_ptr<lua::ICallableScript> fromFile(const std::string& path) override { return make(path); }
    std::unique_ptr<lua::ICallableScript> fromLoaderPath(const std::string& path) override { return make(path); }

    std::unique_ptr<FakeScript> make(const std::string& key)
    {
        requested.push_back(key);
        const auto it = scripts.find(key);
        if (it != scripts.end())
            return it->second();
        auto failed = std::make_unique<FakeScript>();
        failed->status = lua::ICallableScript::Status::Failed;
        return failed;
    }

    std::map<std::string, std::function<std::unique_ptr<FakeScript>()>> scripts;
    std::vector<std::string> requested;
};

} // namespace test
