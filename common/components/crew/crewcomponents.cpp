#include "common/components/crew/crewcomponents.h"

#include "common/components/crew/boarding.h"
#include "common/components/crew/cargobay.h"
#include "common/components/crew/crewpayday.h"
#include "common/components/crew/loot.h"
#include "common/components/crew/lootattractor.h"
#include "common/components/crew/lootphysics.h"
#include "common/components/crew/mineablematerial.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/componentregistry.h"

void registerCrewComponents()
{
    registerShipSystemComponents();
    registerComponentType<cp::CrewPayday>();
    registerComponentType<cp::CargoBay>();
    registerComponentType<cp::MineableMaterial>();
    registerComponentType<cp::CargoLoot>();
    registerComponentType<cp::CrewLoot>();
    registerComponentType<cp::MoneyLoot>();
    registerComponentType<cp::ResourceLoot>();
    registerComponentType<cp::Boarding>();
    registerComponentType<cp::LootPhysics>();
    registerComponentType<cp::LootAttractor>();
}
