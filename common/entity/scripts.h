#pragma once

#include <string>
#include <vector>

class Script;
namespace ut
{
class uuid;
}

namespace cp
{

class Scripts;

// Told by an entity's script component about changes of its scripts; sibling
// components register in their own connect. Every call names the component,
// and the script where one is concerned.
class ScriptsCallbackReceiver
{
public:
    virtual ~ScriptsCallbackReceiver() = default;

    virtual void onScriptAdded(Scripts* scripts, Script* script) = 0;
    // The script object was created from its file and its context set, before
    // it is entered and its "initialize" runs.
    virtual void onScriptCreated(Scripts* scripts, Script* script) = 0;
    virtual void onScriptsReinitializing(Scripts* scripts) = 0;
    virtual void onScriptsReinitialized(Scripts* scripts) = 0;
    virtual void onScriptRemove(Scripts* scripts, Script* script) = 0;
    virtual void onScriptRemoved(Scripts* scripts, Script* script) = 0;
    // The script is being deleted; it must not be kept after this call.
    virtual void onScriptDelete(Scripts* scripts, Script* script) = 0;
};

// The candidate files of an entity script name: each of "data/scripts/entity/",
// "data/scripts/entity", "data/scripts/systems/" and "data/scripts/systems"
// joined directly with the name, without and then with ".lua". A name that
// could leave the script folders (empty, absolute, a drive letter, a
// backslash, a NUL or a ".." segment) gives no candidate and is logged.
std::vector<std::string> entityScriptCandidates(const std::string& name);

// The name of a table that a component keeps of its own beside the entity's
// row: "<type>_<entity index>_<table>", for example "17_<uuid>_ScriptValues".
std::string componentTableName(int type, const ut::uuid& entityIndex, const char* table);

} // namespace cp
