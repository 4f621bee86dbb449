// Every test program registers the component classes before it makes
// entities, as the programs do at start-up.
#include "common/components/crew/crewcomponents.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "tests/support/model/scriptcallbackstandin.h"

#include <gtest/gtest.h>

namespace
{

class SpatialComponentsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        registerSpatialComponents();
        registerShipSystemComponents();
        test::registerScriptCallbackStandIn();
        registerCrewComponents();
    }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SpatialComponentsEnvironment);

} // namespace
