#pragma once

#include <cstdint>
#include <string>

class Script;
namespace lua
{
class ICallableScript;
}

namespace cp
{

class ScriptsCallbackReceiver;

// What components need of an entity's scripts: script indices, the names
// recorded under them, loading and starting a script, finding it again, and
// its removal. The component in the scripts' slot implements it. No lock: used
// on the thread that owns the entity's scene.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // An index that no script uses yet.
    virtual int getNewScriptIndex() = 0;
    // Whether a script name is recorded under the index.
    virtual bool hasScript(int index) const = 0;
    // Records a script name under the index: a name relative to the script
    // folders, resolved through entityScriptCandidates, which refuses names
    // that could leave them.
    virtual void insertScriptName(int index, const std::string& name) = 0;
    // While the entity's scripts run: loads the script recorded under the
    // index, not yet started. Null while they do not run; the script then
    // loads with the others when they start.
    virtual lua::ICallableScript* loadScript(int index) = 0;
    // Enters a script loaded by loadScript in the deferred updates and tells
    // the receivers that it was added.
    virtual void startScript(int index) = 0;
    // The loaded script of the index; null when there is none.
    virtual lua::ICallableScript* findScript(int index) const = 0;
    // The index of a script that the receivers were told about; -1 if unknown.
    virtual int getScriptIndex(const Script* script) const = 0;
    // Forgets the script of the index; the receivers hear onScriptRemoved
    // while it still exists. Nothing for an unknown index.
    virtual void removeScript(int index) = 0;
    // Receivers are not owned; a pair registered twice is kept once.
    virtual void registerCallbackReceiver(ScriptsCallbackReceiver* receiver, int32_t order) = 0;
};

} // namespace cp
