#pragma once

#include "common/script/luavalue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lua
{

// A loaded script that native code calls by function name and whose globals it
// reads. Whoever made it owns it. Calls run under the script's own lock in
// the implementation; a failing call is logged there with its trace.
class ICallableScript
{
public:
    enum class Status
    {
        Uninitialized, // never loaded
        Failed,        // loading or its first run failed
        Terminated,    // the script called "terminate"
        Usable,
    };

    virtual ~ICallableScript() = default;

    virtual Status getStatus() const = 0;
    bool isUsable() const { return getStatus() == Status::Usable; }

    // False while the script is not usable.
    virtual bool isFunctionDefined(const std::string& function) const = 0;
    // Every result of the function, or none when the script is not usable,
    // does not define the function or the call failed.
    virtual std::optional<std::vector<LuaValueEx>> call(const std::string& function,
                                                        const std::vector<LuaValueEx>& arguments) = 0;
    // The global variable's value; nil when it is unset or the script is not usable.
    virtual LuaValueEx getVariable(const std::string& name) const = 0;
};

// Makes callable scripts. Each form answers a script that may have failed to
// load (its status says so), never a null pointer.
class ICallableScriptFactory
{
public:
    virtual ~ICallableScriptFactory() = default;

    // From source text; the name stands for the script in messages.
    virtual std::unique_ptr<ICallableScript> fromText(const std::string& name, const std::string& text) = 0;
    // From one file.
    virtual std::unique_ptr<ICallableScript> fromFile(const std::string& path) = 0;
    // From the files a script loader finds for the path: the base file and
    // the enabled mods' files at the same path.
    virtual std::unique_ptr<ICallableScript> fromLoaderPath(const std::string& path) = 0;
};

} // namespace lua
