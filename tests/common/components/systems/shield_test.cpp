#include "common/components/systems/shield.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/shieldshapeworkpacket.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/world/items/material.h"
#include "common/world/rules/gameworkerpool.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using cp::Shield;

constexpr int shieldGenerator = 50;

// Writes every notification as a line, in the order heard.
struct Listener : Shield::CallbackReceiver,
                  Shield::ActivationCallbackReceiver,
                  Shield::DeactivationCallbackReceiver,
                  Shield::FormChangedCallbackReceiver
{
    void listenTo(Shield& shield)
    {
        shield.addDamageReceiver(0, this);
        shield.addHealReceiver(0, this);
        shield.addActivationReceiver(0, this);
        shield.addDeactivationReceiver(0, this);
        shield.addFormChangedReceiver(0, this);
    }
    void onShieldDamaged(Shield&, float amount, DamageType, const glm::vec3&, const ut::uuid&) override
    {
        heard.push_back("damaged " + std::to_string(int(std::lround(amount))));
    }
    void onShieldHealed(Shield&, float amount) override
    {
        heard.push_back("healed " + std::to_string(int(std::lround(amount))));
    }
    void onShieldActivate(Shield&) override { heard.push_back("up"); }
    void onShieldDeactivate(Shield&) override { heard.push_back("down"); }
    void onShieldFormChanged(Shield&) override { heard.push_back("form"); }

    std::vector<std::string> heard;
};

using Lines = std::vector<std::string>;

// A shield of 100 points at most, unattached to any plan.
struct Bare
{
    Bare()
    {
        shield = static_cast<Shield*>(entity.addComponent(Shield::Type));
        shield->setBaseMaxDurability(100.0);
        // Neither recharge nor drain.
        shield->setEnergyFactor(0.75f);
        listener.listenTo(*shield);
    }

    Entity entity;
    Shield* shield = nullptr;
    Listener listener;
};

ut::uuid attacker(uint8_t last)
{
    ut::uuid id;
    id.data[15] = last;
    return id;
}

TEST(Shield, SetDurabilityClampsAndAnnouncesComingUpGoingDownAndHealing)
{
    Bare b;
    b.shield->setDurability(50.0);
    EXPECT_EQ(b.listener.heard, (Lines{"up", "healed 50"}));
    b.shield->setDurability(500.0);
    EXPECT_EQ(b.shield->getDurability(), 100.0);
    b.listener.heard.clear();
    b.shield->setDurability(-5.0);
    EXPECT_EQ(b.shield->getDurability(), 0.0);
    EXPECT_EQ(b.shield->getTimeSinceLastHit(), 0.0f);
    EXPECT_EQ(b.listener.heard, (Lines{"down"}));
    b.shield->setDurability(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b.shield->getDurability(), 0.0);
}

TEST(Shield, OnlyWeaponAndTorpedoDamageIsReportedAndAFullResistanceTakesNothing)
{
    struct Case
    {
        DamageSource source;
        bool resisted;
        double durabilityAfter;
        Lines heard;
    };
    const Case cases[] = {
        {DamageSource::Weaponry, false, 70.0, {"damaged 30"}},
        {DamageSource::Torpedo, false, 70.0, {"damaged 30"}},
        {DamageSource::Collision, false, 70.0, {}},
        {DamageSource::Decay, false, 70.0, {}},
        {DamageSource::Weaponry, true, 100.0, {"damaged 0"}},
        {DamageSource::Collision, true, 100.0, {"damaged 0"}},
    };
    for (const Case& c : cases)
    {
        Bare b;
        b.shield->setDurability(100.0);
        b.shield->update(5.0f);
        b.listener.heard.clear();
        if (c.resisted)
            b.shield->setResistance(DamageType::Plasma, 1.0f);
        b.shield->inflictDamage(30.0, c.source, DamageType::Plasma, glm::vec3(1.0f), attacker(1));
        EXPECT_EQ(b.shield->getDurability(), c.durabilityAfter) << int(c.source) << c.resisted;
        EXPECT_EQ(b.listener.heard, c.heard) << int(c.source) << c.resisted;
        EXPECT_EQ(b.shield->getTimeSinceLastHit(), c.resisted ? 65.0f : 0.0f) << int(c.source);
        EXPECT_EQ(b.shield->getHits().size(), 1u);
    }
}

TEST(Shield, ResistanceOfAnotherTypeAndInvincibility)
{
    Bare b;
    b.shield->setDurability(100.0);
    b.shield->setResistance(DamageType::Energy, 0.5f);
    b.listener.heard.clear();
    b.shield->inflictDamage(40.0, DamageSource::Weaponry, DamageType::Energy, glm::vec3(0.0f), attacker(1));
    b.shield->inflictDamage(40.0, DamageSource::Weaponry, DamageType::Physical, glm::vec3(0.0f), attacker(1));
    EXPECT_EQ(b.shield->getDurability(), 40.0);
    EXPECT_EQ(b.listener.heard, (Lines{"damaged 20", "damaged 40"}));
    EXPECT_EQ(b.shield->getHits().size(), 1u) << "one record per inflictor";

    b.shield->setInvincible(true);
    b.listener.heard.clear();
    b.shield->inflictDamage(40.0, DamageSource::Torpedo, DamageType::Physical, glm::vec3(0.0f), attacker(2));
    b.shield->heal(30.0);
    EXPECT_EQ(b.shield->getDurability(), 40.0);
    EXPECT_EQ(b.listener.heard, (Lines{"damaged 0"}));
}

// The shield after running updates of one second for the given seconds.
double afterUpdates(Shield& shield, float factor, int seconds)
{
    shield.setEnergyFactor(factor);
    for (int i = 0; i < seconds; ++i)
        shield.update(1.0f);
    return shield.getDurability();
}

TEST(Shield, EnergyFactorDecidesBetweenRechargeStandstillAndDrain)
{
    Bare b;
    b.shield->setBaseMaxDurability(180.0);
    b.shield->setDurability(90.0);
    // Past the delay after the hit.
    EXPECT_EQ(afterUpdates(*b.shield, 0.75f, 31), 90.0);
    EXPECT_EQ(afterUpdates(*b.shield, 0.75f, 100), 90.0);
    // The drain is no hit: it goes on every second.
    EXPECT_DOUBLE_EQ(afterUpdates(*b.shield, 0.25f, 10), 85.0);
    EXPECT_GT(b.shield->getTimeSinceLastHit(), 30.0f);

    Bare empty;
    empty.shield->setBaseMaxDurability(180.0);
    empty.shield->update(60.0f);
    EXPECT_DOUBLE_EQ(afterUpdates(*empty.shield, 1.0f, 90), 90.0);
    EXPECT_DOUBLE_EQ(afterUpdates(*empty.shield, 1.0f, 90), 180.0);
}

TEST(Shield, RechargeStartsStrictlyAfterTheDelayThatFitsTheShield)
{
    struct Case
    {
        double start;
        int quietSeconds;
    };
    for (const Case& c : {Case{0.0, 40}, Case{50.0, 30}})
    {
        Bare b;
        b.shield->setDurability(c.start + 10.0);
        b.shield->setDurability(c.start); // the hit
        EXPECT_EQ(afterUpdates(*b.shield, 1.0f, c.quietSeconds), c.start) << c.start;
        EXPECT_GT(afterUpdates(*b.shield, 1.0f, 1), c.start) << c.start;
    }
}

TEST(Shield, ARechargeTimeOfZeroFillsAtOnceInsteadOfDividingByZero)
{
    Bare b;
    auto* bonuses = static_cast<cp::StatsBonuses*>(b.entity.addComponent(cp::StatsBonuses::Type));
    bonuses->addMultiplier(8, nullptr, 0.0f);
    b.shield->recomputeMaximum();
    EXPECT_EQ(b.shield->getRechargeTime(), 0.0f);
    EXPECT_EQ(afterUpdates(*b.shield, 1.0f, 41), 100.0);
    EXPECT_EQ(afterUpdates(*b.shield, 0.0f, 1), 0.0);
}

TEST(Shield, OverloadsDeactivateOnceTheChargeExceedsOneAndDecay)
{
    Bare b;
    b.shield->setDurability(100.0);
    b.listener.heard.clear();

    b.shield->deactivate(0.6f, 10.0f);
    EXPECT_TRUE(b.shield->isActive());
    EXPECT_FLOAT_EQ(b.shield->getDeactivationCharge(), 0.6f);
    b.shield->deactivate(0.6f, 10.0f);
    EXPECT_FALSE(b.shield->isActive());
    EXPECT_EQ(b.shield->getActiveFraction(), 0.0f);
    EXPECT_EQ(b.shield->getDeactivationTime(), 10.0f);
    EXPECT_EQ(b.shield->getDeactivationCharge(), 1.0f);
    EXPECT_EQ(b.listener.heard, (Lines{"down"}));

    for (int i = 0; i < 20; ++i)
        b.shield->update(1.0f);
    EXPECT_NEAR(b.shield->getDeactivationCharge(), 0.0f, 1e-6f);
    EXPECT_TRUE(b.shield->isActive());
    EXPECT_EQ(b.listener.heard, (Lines{"down", "up"}));

    b.shield->setImmuneToDeactivation(true);
    b.shield->deactivate(5.0f, 10.0f);
    EXPECT_TRUE(b.shield->isActive());
}

TEST(Shield, AMaximumThatDropsToZeroTellsTheDeactivationReceiversTwice)
{
    Bare b;
    b.shield->setDurability(40.0);
    b.listener.heard.clear();
    b.shield->setBaseMaxDurability(200.0);
    EXPECT_EQ(b.shield->getDurability(), 80.0) << "the fraction is kept";
    b.listener.heard.clear();
    b.shield->setBaseMaxDurability(0.0);
    EXPECT_EQ(b.shield->getDurability(), 0.0);
    EXPECT_EQ(b.listener.heard, (Lines{"down", "down"}));
}

TEST(Shield, BonusesScaleTheMaximumKeepTheFractionAndDecideImpenetrability)
{
    Bare b;
    auto* bonuses = static_cast<cp::StatsBonuses*>(b.entity.addComponent(cp::StatsBonuses::Type));
    b.shield->setDurability(50.0);
    b.shield->setImpenetrable(true);
    bonuses->addMultiplier(7, nullptr, 3.0f);
    bonuses->addAbsoluteBias(11, nullptr, 0.0f);
    b.shield->onStatsBonusesChanged(*bonuses);
    EXPECT_EQ(b.shield->getMaxDurability(), 300.0);
    EXPECT_EQ(b.shield->getDurability(), 150.0);
    EXPECT_FALSE(b.shield->isImpenetrable());
    EXPECT_EQ(b.shield->getBaseMaxDurability(), 100.0);
    EXPECT_EQ(b.shield->getBaseMaxDurability(true), 300.0);

    b.shield->setMaxDurabilityFactor(0.5);
    EXPECT_EQ(b.shield->getMaxDurability(), 150.0);
    EXPECT_EQ(b.shield->getDurability(), 75.0);
}

void expectSameState(const Shield& a, const Shield& b)
{
    EXPECT_EQ(a.getDurability(), b.getDurability());
    EXPECT_EQ(a.getTimeSinceLastHit(), b.getTimeSinceLastHit());
    EXPECT_EQ(a.isImmuneToDeactivation(), b.isImmuneToDeactivation());
    EXPECT_EQ(a.isImpenetrable(), b.isImpenetrable());
    EXPECT_EQ(a.isInvincible(), b.isInvincible());
    EXPECT_EQ(a.getMaxDurabilityFactor(), b.getMaxDurabilityFactor());
    ASSERT_EQ(a.getResistance() != nullptr, b.getResistance() != nullptr);
    if (a.getResistance())
    {
        EXPECT_EQ(a.getResistance()->type, b.getResistance()->type);
        EXPECT_EQ(a.getResistance()->factor, b.getResistance()->factor);
    }
}

TEST(Shield, StreamAndTableFormsCarryTheStateAndTheResistance)
{
    for (bool withResistance : {true, false})
    {
        Bare b;
        b.shield->setDurability(60.0);
        b.shield->setImpenetrable(true);
        b.shield->setMaxDurabilityFactor(2.0);
        if (withResistance)
            b.shield->setResistance(DamageType::Electric, 0.25f);

        DataStream stream;
        b.shield->serialize(stream);
        Shield streamed(nullptr);
        streamed.setResistance(DamageType::Physical, 0.9f);
        streamed.deserialize(stream);
        expectSameState(*b.shield, streamed);

        DataTable table(nullptr);
        const DataRow row = table.newRow();
        b.shield->toDataTable(table, row, ut::uuid());
        Shield tabled(nullptr);
        tabled.setResistance(DamageType::Physical, 0.9f);
        tabled.fromDataTable(table, row, ut::uuid());
        expectSameState(*b.shield, tabled);
    }
}

TEST(Shield, StreamReadingOverwritesTheResistanceRecordInPlace)
{
    Bare b;
    b.shield->setResistance(DamageType::Electric, 0.25f);
    DataStream stream;
    b.shield->serialize(stream);

    Shield target(nullptr);
    target.setResistance(DamageType::Physical, 0.9f);
    const std::shared_ptr<Shield::ShieldResistance> held = target.getResistance();
    target.deserialize(stream);
    EXPECT_EQ(target.getResistance(), held);
    EXPECT_EQ(held->type, DamageType::Electric);
}

TEST(Shield, ReceivedUpdateReplaysTheHitsWithTheirShareOfTheLoss)
{
    Bare sender;
    sender.shield->setDurability(100.0);
    for (uint8_t i = 1; i <= 3; ++i)
        sender.shield->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Energy, glm::vec3(float(i)), attacker(i));
    sender.shield->deactivate(2.0f, 10.0f);

    Bare receiver;
    receiver.shield->setDurability(100.0);
    receiver.listener.heard.clear();
    DataStream stream;
    sender.shield->writeUpdate(stream);
    receiver.shield->readUpdate(stream);
    EXPECT_EQ(receiver.shield->getDurability(), 70.0);
    EXPECT_EQ(receiver.listener.heard, (Lines{"damaged 10", "damaged 10", "damaged 10", "down"}));
    ASSERT_EQ(receiver.shield->getHits().size(), 3u);
    EXPECT_EQ(receiver.shield->getHits()[2].inflictor, attacker(3));
    EXPECT_EQ(receiver.shield->getHits()[2].location, glm::vec3(3.0f));
    EXPECT_EQ(receiver.shield->getDeactivationTime(), 10.0f);
}

TEST(Shield, RefusesUpdatesThatClaimMoreHitsThanTheyHoldOrCarryNonFiniteValues)
{
    Bare sender;
    sender.shield->setDurability(80.0);
    DataStream good;
    sender.shield->writeUpdate(good);
    const auto* bytes = static_cast<const uint8_t*>(good.data());
    std::vector<uint8_t> data(bytes, bytes + good.size());

    // Energy consumer part (5 bytes), then the hit timer (4), then the count.
    std::vector<uint8_t> manyHits = data;
    manyHits[9] = manyHits[10] = manyHits[11] = manyHits[12] = 0xff;
    std::vector<uint8_t> nanTimer = data;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nanTimer[5], &nan, sizeof nan);

    for (const auto& bad : {manyHits, nanTimer})
    {
        Bare b;
        b.shield->setDurability(30.0);
        DataStream stream;
        stream.write(bad.data(), bad.size());
        EXPECT_THROW(b.shield->readUpdate(stream), std::runtime_error);
        EXPECT_EQ(b.shield->getDurability(), 30.0);
        EXPECT_TRUE(b.shield->getHits().empty());
    }
}

// A craft whose plan holds shield generators along x, with a tree, in a scene
// that runs background work on the calling thread.
struct Craft
{
    explicit Craft(bool withTree = true, bool startFull = true)
    {
        scene.asyncEnabled = false;
        entity.addComponent(cp::Position::Type);
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        if (withTree)
            entity.addComponent(cp::BspTree::Type);
        shield = static_cast<Shield*>(entity.addComponent(Shield::Type));
        shield->setStartFull(startFull);
        BlockPlan blocks;
        for (int i = 0; i < 4; ++i)
            blocks.addBlock(glm::vec3(float(2 * i), 0.0f, 0.0f), glm::vec3(2.0f), i - 1, i, Color(), Material(0),
                            Matrix(), shieldGenerator);
        plan->setPlan(blocks);
        scene.addEntity(entity);
        entity.initialize();
        listener.listenTo(*shield);
    }
    ~Craft() { scene.removeEntity(entity); }

    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    Shield* shield = nullptr;
    Listener listener;
};

TEST(Shield, ShipsStartWithTheFullShieldOfTheirGenerators)
{
    Craft craft;
    const double expected = craft.plan->getStatistics()->shieldDurability;
    ASSERT_GT(expected, 0.0);
    EXPECT_EQ(craft.shield->getMaxDurability(), expected);
    EXPECT_EQ(craft.shield->getDurability(), expected);
    EXPECT_EQ(craft.entity.getShieldDurability(), expected);
    EXPECT_EQ(craft.entity.getShieldMaxDurability(), expected);
    EXPECT_EQ(craft.shield->getRequiredEnergy(), craft.plan->getStatistics()->getBlockEnergyDrain(shieldGenerator));
    EXPECT_TRUE(craft.shield->isActive());

    Craft empty(true, false);
    EXPECT_EQ(empty.shield->getDurability(), 0.0);

    struct Case
    {
        DescriptorKind kind;
        bool full;
    };
    for (const Case& c : {Case{DescriptorKind::ship, true}, Case{DescriptorKind::station, true},
                          Case{DescriptorKind::fighter, true}, Case{DescriptorKind::drone, false}})
    {
        Shield shield(nullptr);
        shield.prepareForKind(c.kind);
        EXPECT_EQ(shield.getStartFull(), c.full) << int(c.kind);
    }
}

TEST(Shield, WithoutTreeTheShapeIsThePlanBoxGrownByOne)
{
    Craft craft(false);
    ASSERT_TRUE(craft.shield->hasShape());
    ASSERT_EQ(craft.shield->getShapeBoxes().size(), 1u);
    const Box& box = craft.shield->getShapeBoxes()[0];
    EXPECT_EQ(box.lower, glm::vec3(-2.0f, -2.0f, -2.0f));
    EXPECT_EQ(box.upper, glm::vec3(8.0f, 2.0f, 2.0f));
    EXPECT_EQ(craft.shield->getShapeBounds().lower, box.lower);
    EXPECT_EQ(craft.shield->getBoundingSphere().center, box.center());
}

TEST(Shield, HitTestsFollowTheBoxesAndTheirStrictFaces)
{
    Craft craft(false);
    glm::vec3 hit;
    struct Case
    {
        glm::vec3 origin, vector;
        bool hits;
        glm::vec3 point;
    };
    const Case cases[] = {
        {{-10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, true, {-2.0f, 0.0f, 0.0f}},
        {{1.0f, 0.5f, 0.0f}, {20.0f, 0.0f, 0.0f}, true, {1.0f, 0.5f, 0.0f}},  // starts inside
        {{-10.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, false, {}},                // ends on the face
        {{-10.0f, 5.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(craft.shield->intersectLocalRay(Ray(c.origin, c.vector), hit), c.hits) << c.origin.x << c.vector.x;
        if (c.hits)
        {
            EXPECT_EQ(hit, c.point);
        }
        EXPECT_EQ(craft.shield->intersectRay(Ray(c.origin, c.vector), hit), c.hits);
    }

    EXPECT_TRUE(craft.shield->containsPoint(glm::vec3(0.0f)));
    EXPECT_FALSE(craft.shield->containsPoint(glm::vec3(8.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(craft.shield->intersectsLocalSphere(Sphere(glm::vec3(10.0f, 0.0f, 0.0f), 2.0f)));
    EXPECT_FALSE(craft.shield->intersectsLocalSphere(Sphere(glm::vec3(10.0f, 0.0f, 0.0f), 1.9f)));
}

TEST(Shield, WorldTestsUseTheEntityTransformAndNeedAPosition)
{
    Craft craft(false);
    auto* position = craft.entity.findComponent<cp::Position>();
    position->setPosition(glm::dvec3(100.0, 0.0, 0.0));
    glm::vec3 hit;
    ASSERT_TRUE(craft.shield->intersectRay(Ray({90.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}), hit));
    EXPECT_EQ(hit, glm::vec3(98.0f, 0.0f, 0.0f));
    EXPECT_TRUE(craft.shield->intersectsSphere(Sphere(glm::vec3(100.0f, 0.0f, 0.0f), 1.0f)));
    EXPECT_FALSE(craft.shield->intersectsSphere(Sphere(glm::vec3(0.0f), 1.0f)));

    Entity bare;
    auto* shield = static_cast<Shield*>(bare.addComponent(Shield::Type));
    EXPECT_FALSE(shield->intersectLocalRay(Ray({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}), hit)) << "no shape";
    EXPECT_THROW(shield->intersectRay(Ray({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}), hit), std::runtime_error);
}

TEST(Shield, TreeNodesAboveFilledLeavesMakeTheShapeAndAnnounceIt)
{
    Craft craft(true);
    EXPECT_FALSE(craft.shield->getShapeBoxes().empty());
    craft.listener.heard.clear();
    craft.plan->setPlan(craft.plan->getPlan());
    EXPECT_EQ(craft.listener.heard, (Lines{"form"}));
    EXPECT_TRUE(craft.shield->containsPoint(glm::vec3(6.0f, 0.5f, 0.0f)));
    EXPECT_FALSE(craft.shield->containsPoint(glm::vec3(6.0f, 5.0f, 0.0f)));
}

TEST(Shield, AShieldWithoutMaximumKeepsItsShapeUntilTheNextShapeWork)
{
    Craft craft(false);
    craft.shield->setBaseMaxDurability(0.0);
    EXPECT_TRUE(craft.shield->hasShape());
    craft.shield->startShapeWork(nullptr);
    EXPECT_FALSE(craft.shield->hasShape());
    EXPECT_TRUE(craft.shield->getShapeBoxes().empty());
    glm::vec3 hit;
    EXPECT_FALSE(craft.shield->intersectLocalRay(Ray({-10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}), hit));
}

TEST(Shield, NewShapeWorkCancelsThePendingOneAndOnlyTheNewestIsTakenOver)
{
    Craft craft(false);
    createWorkerPool(1);
    craft.scene.asyncEnabled = true;
    craft.listener.heard.clear();

    BlockPlan small;
    small.addBlock(glm::vec3(0.0f), glm::vec3(2.0f), -1, 0, Color(), Material(0), Matrix(), shieldGenerator);
    craft.plan->setPlan(small);
    const std::shared_ptr<cp::ShieldShapeWorkPacket> first = craft.shield->getPendingShapeWork();
    ASSERT_TRUE(first);
    BlockPlan large = small;
    large.addBlock(glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(2.0f), 0, 1, Color(), Material(0), Matrix(),
                   shieldGenerator);
    craft.plan->setPlan(large);
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(craft.shield->waitUntilAsyncWorkFinished(10.0f));
    ASSERT_EQ(craft.shield->getShapeBoxes().size(), 1u);
    EXPECT_EQ(craft.shield->getShapeBoxes()[0].upper, glm::vec3(2.0f, 12.0f, 2.0f));
    EXPECT_EQ(craft.listener.heard.back(), "form");
    EXPECT_EQ(std::count(craft.listener.heard.begin(), craft.listener.heard.end(), "form"), 1);
    stopWorkerPool();
}

TEST(Shield, CopiesKeepTheValuesAndBoundsButNeitherBoxesNorReceivers)
{
    Craft craft(false);
    {
        // A copy that goes away leaves the source's shape work running.
        createWorkerPool(1);
        craft.scene.asyncEnabled = true;
        craft.shield->startShapeWork(nullptr);
        std::unique_ptr<Shield> passing(craft.shield->clone());
        EXPECT_EQ(passing->getPendingShapeWork(), nullptr);
        passing.reset();
        ASSERT_TRUE(craft.shield->getPendingShapeWork());
        EXPECT_FALSE(craft.shield->getPendingShapeWork()->isCancelled());
        ASSERT_TRUE(craft.shield->waitUntilAsyncWorkFinished(10.0f));
        stopWorkerPool();
    }
    craft.shield->setResistance(DamageType::Energy, 0.5f);
    craft.shield->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, glm::vec3(0.0f), attacker(1));
    std::unique_ptr<Shield> copy(craft.shield->clone());
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(copy->getDurability(), craft.shield->getDurability());
    EXPECT_EQ(copy->getMaxDurability(), craft.shield->getMaxDurability());
    EXPECT_EQ(copy->getResistance(), craft.shield->getResistance());
    EXPECT_EQ(copy->getHits().size(), 1u);
    EXPECT_TRUE(copy->getStartFull());
    EXPECT_EQ(copy->getShapeBounds().upper, craft.shield->getShapeBounds().upper);
    EXPECT_FALSE(copy->hasShape());
    EXPECT_TRUE(copy->getShapeBoxes().empty());

    craft.listener.heard.clear();
    copy->setDurability(0.0);
    EXPECT_TRUE(craft.listener.heard.empty());
}

TEST(Shield, RunsInTheScenesUpdateAndMarksChangesForSync)
{
    test::MarkRecorder marks;
    Craft craft(false);
    EXPECT_TRUE(craft.scene.updated.count(craft.shield));
    marks.marks.clear();
    craft.shield->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, glm::vec3(0.0f), attacker(1));
    craft.shield->setInvincible(true);
    craft.shield->setInvincible(true);
    ASSERT_EQ(marks.marks.size(), 2u);
    EXPECT_FALSE(marks.marks[0].second);
    EXPECT_TRUE(marks.marks[1].second);
}

} // namespace
