#include "common/components/spatial/spatialcomponents.h"

#include "common/components/combat/durability.h"
#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/children.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/dockingpositions.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/localpositioner.h"
#include "common/components/spatial/parententity.h"
#include "common/components/spatial/physics.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/rotator.h"
#include "common/components/spatial/velocity.h"
#include "common/components/spatial/wormhole.h"
#include "common/components/systems/structuralintegrity.h"
#include "common/entity/componentregistry.h"
#include "common/entity/corecomponents.h"
#include "common/entity/plan/planmaxdurability.h"

void registerSpatialComponents()
{
    registerEntityCoreComponents();
    registerComponentType<cp::Position>();
    registerComponentType<cp::Velocity>();
    registerComponentType<cp::Physics>();
    registerComponentType<cp::DirectFlightPhysics>();
    registerComponentType<cp::Rotator>();
    registerComponentType<cp::DockingPartner>();
    registerComponentType<cp::DockingPositions>();
    registerComponentType<cp::WormHole>();
    registerComponentType<cp::Children>();
    registerComponentType<cp::ParentEntity>();
    registerComponentType<cp::LocalPositioner>();
    registerComponentType<cp::BspTree>();
    registerComponentType<cp::Intersection>();
    registerComponentType<cp::Durability>();
    registerComponentType<cp::StructuralIntegrity>();
    registerComponentType<cp::BoundingSphere>();
    registerComponentType<cp::BoundingBox>();
    registerComponentType<cp::PlanMaxDurability>();
}
