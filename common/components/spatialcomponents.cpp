#include "common/components/spatialcomponents.h"

#include "common/components/boundingbox.h"
#include "common/components/boundingsphere.h"
#include "common/components/bsptreecomponent.h"
#include "common/components/children.h"
#include "common/components/directflightphysics.h"
#include "common/components/dockingpartner.h"
#include "common/components/dockingpositions.h"
#include "common/components/durability.h"
#include "common/components/intersection.h"
#include "common/components/localpositioner.h"
#include "common/components/parententity.h"
#include "common/components/physics.h"
#include "common/components/planmaxdurability.h"
#include "common/components/position.h"
#include "common/components/rotator.h"
#include "common/components/structuralintegrity.h"
#include "common/components/velocity.h"
#include "common/components/wormhole.h"
#include "common/entity/componentregistry.h"
#include "common/entity/corecomponents.h"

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
