#include "common/components/combat/torpedoai.h"

#include "common/components/combat/torpedo.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

namespace
{

// A torpedo at the origin looking along +Z in a scene, with a shooter and
// a target that tests place.
struct Rig
{
    explicit Rig(const ut::uuid& id = ut::uuid(1, 7))
    {
        torpedo.setIndex(id);
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::DirectFlightPhysics::Type, cp::ControlUnit::Type,
                         cp::Torpedo::Type, cp::TorpedoAI::Type})
            torpedo.addComponent(type);
        data()->torpedoTemplate.maxVelocity = 200.0f;
        data()->torpedoTemplate.acceleration = 40.0f;
        data()->torpedoTemplate.reach = 1e6f;
        scene.addEntity(torpedo);
        torpedo.initialize();
        data()->setShootingCraft(ut::uuid(9, 9));
    }
    ~Rig()
    {
        for (Entity& entity : others)
            scene.removeEntity(entity);
        scene.removeEntity(torpedo);
    }

    cp::TorpedoAI* ai() { return torpedo.findComponent<cp::TorpedoAI>(); }
    cp::Torpedo* data() { return torpedo.findComponent<cp::Torpedo>(); }
    cp::ControlUnit* unit() { return torpedo.findComponent<cp::ControlUnit>(); }

    Entity& place(const ut::uuid& id, const glm::vec3& at, int extra = 0)
    {
        Entity& entity = others.emplace_back();
        entity.setIndex(id);
        entity.addComponent(cp::Position::Type);
        if (extra)
            entity.addComponent(extra);
        scene.addEntity(entity);
        entity.initialize();
        entity.findComponent<cp::Position>()->setPosition(at);
        return entity;
    }
    // Steering from now on, with the aim delay passed.
    void steering()
    {
        ai()->setDriftTime(0.0f);
        ai()->flightTime = 1.0f;
    }

    test::FakeScene scene;
    Entity torpedo;
    std::list<Entity> others;
};

TEST(TorpedoAITest, DriftsThenKeepsItsEjectionSpeedAndAcceleratesToFullSpeed)
{
    Rig rig;
    rig.ai()->setDriftTime(0.9f);
    rig.torpedo.findComponent<cp::DirectFlightPhysics>()->drifting = true;
    rig.torpedo.findComponent<cp::Velocity>()->setVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(rig.scene.updated.contains(rig.ai()));

    rig.ai()->update(0.5f);
    EXPECT_TRUE(rig.torpedo.findComponent<cp::DirectFlightPhysics>()->drifting);
    rig.ai()->update(0.5f);
    EXPECT_FALSE(rig.torpedo.findComponent<cp::DirectFlightPhysics>()->drifting);
    EXPECT_FLOAT_EQ(rig.ai()->desiredVelocity, 0.05f);
    EXPECT_EQ(rig.ai()->flightTime, 0.0f);
    EXPECT_FLOAT_EQ(rig.unit()->desiredVelocity, 0.05f);

    // 0.2 of the maximum a second: full speed after 4.75 s of steering.
    for (int step = 0; step < 18; ++step)
        rig.ai()->update(0.25f);
    EXPECT_LT(rig.ai()->desiredVelocity, 0.99f);
    rig.ai()->update(0.25f);
    EXPECT_NEAR(rig.ai()->desiredVelocity, 1.0f, 1e-5f);
    rig.ai()->update(0.25f);
    EXPECT_EQ(rig.ai()->desiredVelocity, 1.0f);
    EXPECT_FLOAT_EQ(rig.ai()->originalDriftTime, 0.9f);
}

TEST(TorpedoAITest, WithoutAMaximumSpeedItAsksForNone)
{
    Rig rig;
    rig.data()->torpedoTemplate.maxVelocity = 0.0f;
    rig.ai()->setDriftTime(0.1f);
    rig.torpedo.findComponent<cp::Velocity>()->setVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
    rig.ai()->update(0.5f);
    EXPECT_EQ(rig.ai()->desiredVelocity, 0.0f);
    rig.ai()->update(0.5f);
    EXPECT_EQ(rig.ai()->desiredVelocity, 0.0f);
    EXPECT_EQ(rig.unit()->desiredVelocity, 0.0f);
}

TEST(TorpedoAITest, AimsOnlyAfterHalfASecondAndForgetsAVanishedTarget)
{
    Rig rig;
    // Ahead and to the right.
    Entity& target = rig.place(ut::uuid(5, 5), glm::vec3(100.0f, 0.0f, 100.0f));
    rig.ai()->target = target.getIndex();
    rig.unit()->setControlActions(cp::ControlUnit::YawLeft, 0);
    rig.ai()->update(0.25f);
    rig.ai()->update(0.25f);
    EXPECT_EQ(rig.unit()->getControlActions(0), 0u);
    EXPECT_EQ(rig.ai()->lastForwardDistance, 0.0f);
    rig.ai()->update(0.25f);
    EXPECT_FLOAT_EQ(rig.ai()->lastForwardDistance, 100.0f);
    EXPECT_TRUE(rig.unit()->getControlActions(0) & cp::ControlUnit::YawRight);
    EXPECT_FALSE(rig.unit()->getControlActions(0) & cp::ControlUnit::YawLeft);

    rig.scene.removeEntity(target);
    rig.others.clear();
    rig.ai()->update(0.25f);
    EXPECT_TRUE(rig.ai()->target.isNil());
    EXPECT_FLOAT_EQ(rig.ai()->lastForwardDistance, 100.0f);
}

TEST(TorpedoAITest, PassingTheAimPointIsAMissThatDetonatesOnlyWithinTheExplosionRadius)
{
    for (float behind : {12.0f, 40.0f})
    {
        Rig rig;
        rig.data()->torpedoTemplate.explosionRadius = 30.0f;
        rig.data()->torpedoTemplate.hullDamage = 100.0f;
        rig.steering();
        rig.ai()->target = rig.place(ut::uuid(5, 5), glm::vec3(0.0f, 0.0f, -behind)).getIndex();
        rig.ai()->lastForwardDistance = 5.0f;
        rig.ai()->desiredVelocity = 0.9f;
        rig.ai()->update(0.1f);
        EXPECT_EQ(rig.ai()->missTimer, 4.0f) << behind;
        EXPECT_EQ(rig.data()->isDetonated(), behind < 30.0f) << behind;
        EXPECT_FLOAT_EQ(rig.ai()->lastForwardDistance, -behind);

        // A second straight on without aiming, then three at half speed.
        rig.ai()->lastForwardDistance = -1.0f;
        rig.ai()->update(0.5f);
        EXPECT_EQ(rig.ai()->lastForwardDistance, -1.0f);
        EXPECT_FLOAT_EQ(rig.ai()->desiredVelocity, 1.0f);
        rig.ai()->update(0.6f);
        EXPECT_FLOAT_EQ(rig.ai()->missTimer, 2.9f);
        EXPECT_EQ(rig.ai()->desiredVelocity, 0.5f);
    }
}

TEST(TorpedoAITest, MayHitItsCraftOnceClearOfItsSphereOrAfterHalfASecond)
{
    struct Case
    {
        float distance;
        bool sphere;
        float flightTime;
        bool mayHit;
    };
    const Case cases[] = {
        {31.0f, true, 0.0f, true}, {29.0f, true, 5.0f, false}, {0.0f, false, 0.0f, false}, {0.0f, false, 0.6f, true}};
    for (const Case& c : cases)
    {
        Rig rig;
        Entity& shooter =
            rig.place(ut::uuid(9, 9), glm::vec3(0.0f, 0.0f, -c.distance), c.sphere ? cp::BoundingSphere::Type : 0);
        if (c.sphere)
            shooter.findComponent<cp::BoundingSphere>()->setRadius(20.0f);
        rig.ai()->setDriftTime(0.0f);
        rig.ai()->flightTime = c.flightTime;
        rig.ai()->update(0.05f);
        EXPECT_EQ(rig.data()->getCollisionWithParent(), c.mayHit) << c.distance << " " << c.flightTime;
    }
}

TEST(TorpedoAITest, EachTorpedoAimsAtTheBlockItsIdChooses)
{
    float aims[2] = {0.0f, 0.0f};
    for (uint64_t second : {0u, 1u})
    {
        Rig rig(ut::uuid(3, second));
        Entity& target = rig.place(ut::uuid(5, 5), glm::vec3(0.0f, 0.0f, 50.0f), cp::Plan::Type);
        auto* plan = target.findComponent<cp::Plan>();
        plan->addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
        plan->addBlock(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(1.0f), 0, 1, Color(), Material(0), Matrix(), 1);
        rig.steering();
        rig.ai()->target = target.getIndex();
        rig.ai()->update(0.05f);
        aims[second] = rig.ai()->lastForwardDistance;
    }
    EXPECT_FLOAT_EQ(aims[0], 50.0f);
    EXPECT_FLOAT_EQ(aims[1], 60.0f);
}

TEST(TorpedoAITest, FormsCarryStateTargetAndDriftIn24Bytes)
{
    cp::TorpedoAI ai(nullptr);
    ai.state = 3;
    ai.target = ut::uuid(0x0102030405060708ull, 0x1112131415161718ull);
    ai.setDriftTime(1.5f);
    DataStream stream;
    ai.serialize(stream);
    const std::vector<uint8_t> expected = {3,    0,    0,    0,    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                                           0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0,    0,    0xc0, 0x3f};
    const auto* bytes = static_cast<const uint8_t*>(stream.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + stream.size()), expected);
    cp::TorpedoAI read(nullptr);
    read.readUpdate(stream);
    EXPECT_EQ(read.state, 3);
    EXPECT_EQ(read.target, ai.target);
    EXPECT_EQ(read.getDriftTime(), 1.5f);

    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    ai.toDataTable(table, row, ut::uuid());
    cp::TorpedoAI loaded(nullptr);
    loaded.originalDriftTime = 7.0f;
    loaded.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(loaded.target, ai.target);
    EXPECT_EQ(loaded.getDriftTime(), 1.5f);
    EXPECT_EQ(loaded.originalDriftTime, 7.0f);
    DataTable& older = *database.createTable("older");
    const DataRow text = older.newRow();
    text.set<std::string>("target", ai.target.toString());
    loaded.fromDataTable(older, text, ut::uuid());
    EXPECT_EQ(loaded.target, ai.target);
    EXPECT_EQ(loaded.getDriftTime(), 0.0f);
}

} // namespace
