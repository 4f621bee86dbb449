#include "common/components/crew/crewprofession.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

TEST(CrewProfession, GivesNamesAndFixedPropertiesOfEachProfession)
{
    EXPECT_EQ(CrewProfession(0).getName(1, true), "1 Crewman");
    EXPECT_EQ(CrewProfession(0).getName(3, true), "3 Crewmen");
    EXPECT_EQ(CrewProfession(0).getName(3, false), "Crewmen");
    EXPECT_EQ(CrewProfession(5).getName(2, true), "2 Pilots");
    EXPECT_EQ(CrewProfession(6).getName(1, false), "Security");
    EXPECT_EQ(CrewProfession(6).getName(4, false), "Security");
    EXPECT_EQ(CrewProfession(6).getName(4, true), "4 Security");
    EXPECT_EQ(CrewProfession(1).getPluralLabel(), "Engineers");
    EXPECT_EQ(CrewProfession(7).getDescription(),
              "Boarders can be flown to other ships to infiltrate and take over those ships.");

    struct Case
    {
        int32_t type;
        int price;
        int salary;
        const char* icon;
        bool assignable;
    };
    const Case cases[] = {{0, 80, 50, "data/textures/icons/crew-member.png", false},
                          {7, 2000, 1500, "data/textures/icons/bolter-gun.png", false},
                          {8, 750, 400, "data/textures/icons/rank1.png", true},
                          {9, 2000, 1500, "data/textures/icons/rank2.png", true},
                          {10, 5000, 2500, "data/textures/icons/rank3.png", false},
                          {12, 15000, 15000, "data/textures/icons/captain.png", false}};
    for (const auto& c : cases)
    {
        const CrewProfession profession(c.type);
        EXPECT_EQ(profession.getPrice(), c.price) << c.type;
        EXPECT_EQ(profession.getSalary(), c.salary) << c.type;
        EXPECT_EQ(profession.getIcon(), c.icon) << c.type;
        EXPECT_EQ(profession.isAssignable(), c.assignable) << c.type;
    }
    EXPECT_EQ(CrewProfession(5).getColor(), Color(255, 255, 214, 0));
    EXPECT_EQ(CrewProfession(8).getColor(), CrewProfession(0).getColor());
    ASSERT_EQ(CrewProfession::getAll().size(), 13u);
    EXPECT_EQ(CrewProfession::getAll().back().type, 12);
}

TEST(CrewProfession, RefusesNumbersOutsideTheTableOnlyInItsGetters)
{
    EXPECT_FALSE(CrewProfession::isValid(13));
    EXPECT_FALSE(CrewProfession::isValid(-1));
    for (int32_t type : {13, -1})
    {
        const CrewProfession profession(type);
        EXPECT_FALSE(profession.isAssignable());
        try
        {
            profession.getSalary();
            ADD_FAILURE() << type;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "unknown profession type: " + std::to_string(type));
        }
        EXPECT_THROW(profession.getName(1, false), std::runtime_error);
    }

    // The stream carries the number unchecked.
    DataStream stream;
    stream << CrewProfession(13);
    CrewProfession read;
    stream >> read;
    EXPECT_EQ(read.type, 13);
    EXPECT_EQ(stream.size(), 4u);

    std::ostringstream text;
    text << CrewProfession(2);
    EXPECT_EQ(text.str(), "Gunners");
}
