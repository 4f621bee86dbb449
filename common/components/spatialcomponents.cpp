#include "common/components/spatialcomponents.h"

#include "common/components/bsptreecomponent.h"
#include "common/components/durability.h"
#include "common/components/physics.h"
#include "common/components/position.h"
#include "common/components/structuralintegrity.h"
#include "common/components/velocity.h"
#include "common/entity/componentregistry.h"
#include "common/entity/corecomponents.h"

void registerSpatialComponents()
{
    registerEntityCoreComponents();
    registerComponentType<cp::Position>();
    registerComponentType<cp::Velocity>();
    registerComponentType<cp::Physics>();
    registerComponentType<cp::BspTree>();
    registerComponentType<cp::Durability>();
    registerComponentType<cp::StructuralIntegrity>();
}
