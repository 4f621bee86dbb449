#include "tests/support/model/scriptcallbackstandin.h"

#include "common/entity/componentregistry.h"

namespace test
{

void registerScriptCallbackStandIn()
{
    if (!ComponentRegistry::current().find(ScriptCallbackStandIn::Type).create)
        registerComponentType<ScriptCallbackStandIn>();
}

} // namespace test
