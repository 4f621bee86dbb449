// Every test program registers the component classes before it makes
// entities, as the programs do at start-up.
#include "common/entity/corecomponents.h"

#include <gtest/gtest.h>

namespace
{

class EntityCoreEnvironment : public testing::Environment
{
public:
    void SetUp() override { registerEntityCoreComponents(); }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new EntityCoreEnvironment);

} // namespace
