#include "common/components/systems/shipsystemcomponents.h"

#include "common/components/combat/damagecontributors.h"
#include "common/components/combat/damagemultiplier.h"
#include "common/components/combat/recoilapplyer.h"
#include "common/components/combat/shotintersection.h"
#include "common/components/combat/torpedo.h"
#include "common/components/combat/torpedoai.h"
#include "common/components/combat/torpedolauncher.h"
#include "common/components/combat/turret.h"
#include "common/components/combat/turretai.h"
#include "common/components/combat/turretbases.h"
#include "common/components/combat/turretcontroller.h"
#include "common/components/combat/turrets.h"
#include "common/components/combat/weapons.h"
#include "common/components/crew/crew.h"
#include "common/components/systems/academy.h"
#include "common/components/systems/cloningpods.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/energysystem.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/hyperspaceengine.h"
#include "common/components/systems/lifesupport.h"
#include "common/components/systems/radar.h"
#include "common/components/systems/scanners.h"
#include "common/components/systems/shield.h"
#include "common/components/systems/shipsystem.h"
#include "common/components/systems/thrusters.h"
#include "common/components/systems/transporter.h"
#include "common/entity/componentregistry.h"
#include "common/entity/corecomponents.h"

void registerShipSystemComponents()
{
    registerEntityCoreComponents();
    registerComponentType<cp::ControlUnit>();
    registerComponentType<cp::Thrusters>();
    registerComponentType<cp::Gyros>();
    registerComponentType<cp::FlightAssist>();
    registerComponentType<cp::Engine>();
    registerComponentType<cp::Transporter>();
    registerComponentType<cp::EnergySystem>();
    registerComponentType<cp::DamageContributors>();
    registerComponentType<cp::Radar>();
    registerComponentType<cp::Scanners>();
    registerComponentType<cp::LifeSupport>();
    registerComponentType<cp::HyperspaceEngine>();
    registerComponentType<cp::Crew>();
    registerComponentType<cp::Shield>();
    registerComponentType<cp::TurretController>();
    registerComponentType<cp::TurretBases>();
    registerComponentType<cp::Weapons>();
    registerComponentType<cp::RecoilApplyer>();
    registerComponentType<cp::DamageMultiplier>();

    // Turrets.
    registerComponentType<cp::Turret>();
    registerComponentType<cp::TurretAI>();
    registerComponentType<cp::Turrets>();

    // Crew facilities.
    registerComponentType<cp::Academy>();
    registerComponentType<cp::CloningPods>();

    // Upgrade slots.
    registerComponentType<cp::ShipSystem>();

    // Shots and torpedoes.
    registerComponentType<cp::ShotIntersection>();
    registerComponentType<cp::Torpedo>();
    registerComponentType<cp::TorpedoAI>();
    registerComponentType<cp::TorpedoLauncher>();
}
