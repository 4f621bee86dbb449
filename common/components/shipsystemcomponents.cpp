#include "common/components/shipsystemcomponents.h"

#include "common/components/controlunit.h"
#include "common/components/crew.h"
#include "common/components/damagecontributors.h"
#include "common/components/damagemultiplier.h"
#include "common/components/energysystem.h"
#include "common/components/engine.h"
#include "common/components/flightassist.h"
#include "common/components/gyros.h"
#include "common/components/hyperspaceengine.h"
#include "common/components/lifesupport.h"
#include "common/components/radar.h"
#include "common/components/recoilapplyer.h"
#include "common/components/scanners.h"
#include "common/components/shield.h"
#include "common/components/thrusters.h"
#include "common/components/transporter.h"
#include "common/components/turretbases.h"
#include "common/components/turretcontroller.h"
#include "common/components/weapons.h"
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
}
