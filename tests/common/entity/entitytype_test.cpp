#include "common/entity/entitytype.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/deletiontimer.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/util/uuid.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace
{

TEST(EntityType, NamesTheValuesOfTheTableAndRefusesOthers)
{
    const std::pair<int, const char*> named[] = {
        {0, "None"},     {1, "Ship"},     {2, "Drone"},     {3, "Station"}, {4, "Turret"},
        {5, "Asteroid"}, {6, "Wreckage"}, {7, "Anomaly"},   {8, "Loot"},    {9, "WormHole"},
        {10, "Fighter"}, {11, "Torpedo"}, {100, "Unknown"}, {200, "Other"},
    };
    for (const auto& [value, name] : named)
    {
        const cp::EntityType type(value, nullptr);
        EXPECT_EQ(type.getTypeName(), name) << value;
        std::ostringstream out;
        out << type;
        EXPECT_EQ(out.str(), name) << value;
    }

    for (int value : {12, 99, 101, 150, -1})
    {
        const cp::EntityType type(value, nullptr);
        try
        {
            type.getTypeName();
            ADD_FAILURE() << value << " has a name";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "unknown entity type") << value;
        }
        // Reports never fail.
        std::ostringstream out;
        out << type;
        EXPECT_EQ(out.str(), "Unknown " + std::to_string(value));
    }
}

TEST(EntityType, StreamFormIsTheRawNumberAndNoSyncUpdate)
{
    for (int value : {0, 4, 12, 150, -7})
    {
        DataStream stream;
        cp::EntityType(value, nullptr).serialize(stream);
        EXPECT_EQ(stream.size(), 4u);
        cp::EntityType read(nullptr);
        read.deserialize(stream);
        EXPECT_EQ(read.getEntityType(), value);
    }
    DataStream update;
    cp::EntityType(cp::EntityType::Ship, nullptr).writeUpdate(update);
    EXPECT_EQ(update.size(), 0u);
}

TEST(EntityType, CloneKeepsTheValueWithoutEntityAndKindsSetTheirValue)
{
    Entity entity;
    auto* type = static_cast<cp::EntityType*>(entity.addComponent(cp::EntityType(cp::EntityType::Station, nullptr)));
    std::unique_ptr<cp::EntityType> copy(static_cast<cp::EntityType*>(type->clone()));
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_TRUE(*copy == *type);
    EXPECT_TRUE(copy->is(cp::EntityType::Station));
    EXPECT_TRUE(copy->isNot(cp::EntityType::Ship));

    for (DescriptorKind kind : {DescriptorKind::ship, DescriptorKind::wormHole, DescriptorKind::turretLoot})
    {
        cp::EntityType prepared(nullptr);
        prepared.prepareForKind(kind);
        EXPECT_EQ(prepared.getEntityType(), entityTypeOfKind(kind));
    }
}

TEST(EntityType, SeesControlUnitAndPlanOfItsEntity)
{
    test::ProbeRegistry probes;
    Entity entity;
    auto* type = static_cast<cp::EntityType*>(entity.addComponent(cp::EntityType(cp::EntityType::Ship, nullptr)));
    EXPECT_FALSE(type->hasControlUnitAndPlan());
    entity.addComponent(207);
    EXPECT_FALSE(type->hasControlUnitAndPlan());
    entity.addComponent(3);
    EXPECT_TRUE(type->hasControlUnitAndPlan());
    EXPECT_FALSE(cp::EntityType(nullptr).hasControlUnitAndPlan());
}

TEST(EntityType, EntityReportsItsTypeAndNeedsTheComponentForIt)
{
    Entity entity;
    EXPECT_THROW(entity.getEntityType(), std::runtime_error);
    EXPECT_THROW(entity.getTypeName(), std::runtime_error);

    for (const auto& [value, line] : {std::pair<int, std::string>{1, "Entity: Ship\n"}, {12, "Entity: Unknown 12\n"}})
    {
        Entity typed;
        typed.addComponent(cp::EntityType(value, nullptr));
        EXPECT_EQ(typed.getEntityType(), value);
        test::LogCapture info(test::LogCapture::info);
        EXPECT_THROW(typed.getComponent<cp::Owner>(), std::runtime_error);
        EXPECT_NE(info.text().find("Component Owner not found in entity.\n" + line), std::string::npos) << info.text();
    }
}

// The one-column table forms of the entity type, the owner and the deletion timer.
struct TableCase
{
    const char* column;
    std::function<cp::BaseComponent*()> make;
    std::function<double(const cp::BaseComponent&)> value;
    std::function<void(DataRow&)> writeWrongType;
    double missingDefault;
    double sample;
};

const TableCase tableCases[] = {
    {"entity_type", [] { return new cp::EntityType(cp::EntityType::Fighter, nullptr); },
     [](const cp::BaseComponent& c) { return static_cast<const cp::EntityType&>(c).getEntityType(); },
     [](DataRow& row) { row.set("entity_type", 2.5f); }, 100, cp::EntityType::Fighter},
    {"faction",
     []
     {
         auto* owner = new cp::Owner(nullptr);
         owner->setFactionIndex(7);
         return owner;
     },
     [](const cp::BaseComponent& c) { return static_cast<const cp::Owner&>(c).getFactionIndex(); },
     [](DataRow& row) { row.set("faction", std::string("seven")); }, -1, 7},
    {"time_left",
     []
     {
         auto* timer = new cp::DeletionTimer(nullptr);
         timer->disable();
         return timer;
     },
     [](const cp::BaseComponent& c) { return static_cast<const cp::DeletionTimer&>(c).getTimeLeft(); },
     [](DataRow& row) { row.set("time_left", 3); }, 0.0, std::numeric_limits<double>::infinity()},
};

TEST(EntityType, TableFormsOfTheOneColumnComponents)
{
    for (const auto& c : tableCases)
    {
        std::unique_ptr<cp::BaseComponent> component(c.make());

        // Written into a table with rows: one element per row, the others value-initialised.
        DataTable table(nullptr);
        table.newRow();
        DataRow row = table.newRow();
        component->toDataTable(table, row, ut::uuid());
        std::unique_ptr<cp::BaseComponent> read(c.make());
        read->fromDataTable(table, row, ut::uuid());
        EXPECT_EQ(c.value(*read), c.sample) << c.column;
        EXPECT_EQ(table.getColumn(c.column)->size(), 2u) << c.column;

        // A missing column gives the default without a word.
        DataTable empty(nullptr);
        DataRow emptyRow = empty.newRow();
        test::LogCapture errors(test::LogCapture::error);
        read->fromDataTable(empty, emptyRow, ut::uuid());
        EXPECT_EQ(c.value(*read), c.missingDefault) << c.column;
        EXPECT_EQ(errors.text(), "") << c.column;

        // A column of another type: the default with one warning, and no writing.
        DataTable wrong(nullptr);
        DataRow wrongRow = wrong.newRow();
        c.writeWrongType(wrongRow);
        read.reset(c.make());
        read->fromDataTable(wrong, wrongRow, ut::uuid());
        EXPECT_EQ(c.value(*read), c.missingDefault) << c.column;
        EXPECT_EQ(test::countOf(errors.text(),
                                std::string("Warning: Exception while reading ") + c.column + " from data column: "),
                  1)
            << errors.text();
        EXPECT_THROW(component->toDataTable(wrong, wrongRow, ut::uuid()), std::bad_cast) << c.column;
    }
}

} // namespace
