#pragma once

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/dockingpositions.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/thrusters.h"
#include "common/components/systems/transporter.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/sphere.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <vector>

namespace test
{

constexpr int hullBlock = 1;
constexpr int dockBlock = 11;

// Adds a block of the type centred on center, by default 2 units wide and
// looking along +X.
inline void addBlock(BlockPlan& plan, int index, int parent, const glm::vec3& center, int type,
                     const glm::vec3& look = {1.0f, 0.0f, 0.0f}, const glm::vec3& size = glm::vec3(2.0f))
{
    const glm::vec3 up = std::abs(look.y) > 0.5f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    plan.addBlock(center, size, parent, index, Color(), Material(0), MatrixLookUp(look, up), type);
}

// One 2 x 2 x 2 dock block at the origin, looking along +X.
inline BlockPlan oneDock()
{
    BlockPlan plan;
    addBlock(plan, 0, -1, glm::vec3(0.0f), dockBlock);
    return plan;
}

// What a test ship carries beside position, plan, bounding box, velocity,
// intersection and sleep state.
enum ShipPart
{
    WithPartner = 1,
    WithEngine = 2,
    WithThrusters = 4,
    WithPilot = 8,
    FlownDirectly = 16,
    WithoutPlan = 32,
};

// A server scene holding one station and the ships, asteroids and other
// entities that tests place around it; every entity gets a sphere in the
// scene's grid stand-in that follows its placement.
class DockingTest : public testing::Test
{
protected:
    DockingTest()
    {
        scene.asyncEnabled = false;
        scene.serverSector = true;
    }

    // The station's docks are derived once the entity is set up.
    cp::DockingPositions& makeStation(const BlockPlan& plan, const Matrix& transform = Matrix())
    {
        Entity& entity = make(cp::EntityType::Station);
        entity.addComponent(cp::Plan::Type);
        entity.addComponent(cp::BspTree::Type);
        entity.addComponent(cp::BoundingBox::Type);
        entity.addComponent(cp::Intersection::Type);
        entity.addComponent(cp::DockingPositions::Type);
        finish(entity, plan);
        entity.findComponent<cp::Position>()->setTransform(transform);
        station = &entity;
        docking = entity.findComponent<cp::DockingPositions>();
        updateSphere(entity);
        return *docking;
    }

    // A ship with one 2 x 2 x 2 hull block at the world point.
    Entity& makeShip(const glm::vec3& at, int parts = WithPartner, int type = cp::EntityType::Ship)
    {
        Entity& entity = make(type);
        if (!(parts & WithoutPlan))
            entity.addComponent(cp::Plan::Type);
        entity.addComponent(cp::BoundingBox::Type);
        entity.addComponent(cp::Velocity::Type);
        entity.addComponent(cp::Intersection::Type);
        entity.addComponent(cp::Asleep::Type);
        if (parts & WithPartner)
            entity.addComponent(cp::DockingPartner::Type);
        if (parts & WithEngine)
            entity.addComponent(cp::Engine::Type);
        if (parts & WithThrusters)
            entity.addComponent(cp::Thrusters::Type);
        if (parts & FlownDirectly)
            entity.addComponent(cp::DirectFlightPhysics::Type);
        if (parts & WithPilot)
        {
            auto* unit = static_cast<cp::ControlUnit*>(entity.addComponent(cp::ControlUnit::Type));
            unit->enterSeat(7);
        }
        BlockPlan plan;
        addBlock(plan, 0, -1, glm::vec3(0.0f), hullBlock);
        finish(entity, plan);
        if (parts & WithoutPlan)
            static_cast<Box&>(*entity.findComponent<cp::BoundingBox>()) = plan.getBounds();
        place(entity, at);
        return entity;
    }

    void place(Entity& entity, const glm::vec3& at)
    {
        entity.findComponent<cp::Position>()->setPosition(at);
        updateSphere(entity);
    }

    // A point given in the station's frame, in the world.
    glm::vec3 world(const glm::vec3& local) const { return station->getMatrix().transformCoord(local); }
    glm::vec3 worldDirection(const glm::vec3& local) const { return station->getMatrix().transformNormal(local); }

    static glm::vec3 velocityOf(const Entity& entity) { return entity.getVelocity(); }
    static ut::uuid partnerOf(const Entity& entity) { return entity.getDockingPartner(); }

    FakeScene scene;
    std::vector<std::unique_ptr<Entity>> entities;
    Entity* station = nullptr;
    cp::DockingPositions* docking = nullptr;

private:
    Entity& make(int type)
    {
        auto entity = std::make_unique<Entity>();
        entity->setIndex(ut::uuid::random());
        entity->addComponent(cp::EntityType(type, nullptr));
        entity->addComponent(cp::Position::Type);
        entities.push_back(std::move(entity));
        return *entities.back();
    }

    // The plan is set first: an entity whose plan is empty asks for its deletion.
    void finish(Entity& entity, const BlockPlan& plan)
    {
        if (auto* component = entity.findComponent<cp::Plan>())
            component->setPlan(plan);
        scene.addEntity(entity);
        entity.initialize();
    }

    void updateSphere(Entity& entity)
    {
        const Box& box = *entity.findComponent<cp::BoundingBox>();
        const Sphere local = box.boundingSphere();
        scene.spheres[&entity] = Sphere(entity.getMatrix().transformCoord(local.center), local.radius);
    }
};

} // namespace test
