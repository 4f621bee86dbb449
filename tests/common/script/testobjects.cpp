#include "tests/common/script/testobjects.h"

#include "common/script/basemaker.h"

namespace test
{

int LiveCount::live = 0;

namespace
{
const UserObjectMaker<Vec3Object> vec3Maker("TestVec3");
const UserObjectMaker<IVec2Object> ivec2Maker("TestIVec2");
const UserObjectMaker<UuidObject> uuidMaker("TestUuid");
const UserObjectMaker<CounterObject> counterMaker("TestCounter");
const UserObjectMaker<PlainObject> plainMaker("TestPlain");
} // namespace

} // namespace test
