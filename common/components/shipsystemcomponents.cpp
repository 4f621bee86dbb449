#include "common/components/shipsystemcomponents.h"

#include "common/components/controlunit.h"
#include "common/components/energysystem.h"
#include "common/components/engine.h"
#include "common/components/flightassist.h"
#include "common/components/gyros.h"
#include "common/components/thrusters.h"
#include "common/components/transporter.h"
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
}
