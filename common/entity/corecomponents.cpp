#include "common/entity/corecomponents.h"

#include "common/entity/asleep.h"
#include "common/entity/componentregistry.h"
#include "common/entity/deletiontimer.h"
#include "common/entity/dummycomponents.h"
#include "common/entity/entitytype.h"
#include "common/entity/interactiontext.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/simplescriptvalues.h"
#include "common/entity/statsbonuses.h"
#include "common/entity/title.h"

void registerEntityCoreComponents()
{
    registerComponentList<cp::DummyComponent0>();
    registerComponentList<cp::DummyComponent1>();
    registerComponentList<cp::DummyComponent2>();
    registerComponentList<cp::DummyComponent3>();
    registerComponentList<cp::DummyComponent4>();
    registerComponentList<cp::DummyComponent5>();

    registerComponentType<cp::EntityType>();
    registerComponentType<cp::Owner>();
    registerComponentType<cp::DeletionTimer>();
    registerComponentType<cp::Name>();
    registerComponentType<cp::Title>();
    registerComponentType<cp::InteractionText>();
    registerComponentType<cp::Asleep>();
    registerComponentType<cp::SimpleScriptValues>();
    registerComponentType<cp::StatsBonuses>();
    registerComponentType<cp::Plan>();
}
