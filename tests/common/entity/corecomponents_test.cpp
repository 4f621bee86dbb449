#include "common/entity/corecomponents.h"

#include "common/data/datastream.h"
#include "common/entity/deletiontimer.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/entitytype.h"
#include "common/entity/interactiontext.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/title.h"

#include <gtest/gtest.h>

// Every registered class is made by number, and the stream forms line up one
// after the other in a descriptor: a form that reads more or less than it
// wrote would shift every later component.
TEST(CoreComponents, TravelTogetherInADescriptor)
{
    EntityDescriptor sent;
    sent.addComponent(cp::EntityType(150, nullptr));
    for (int type :
         {cp::Owner::Type, cp::DeletionTimer::Type, cp::Name::Type, cp::Title::Type, cp::InteractionText::Type})
        ASSERT_NE(sent.addComponent(type), nullptr) << type;
    sent.getComponent<cp::Owner>()->setFactionIndex(-1);
    sent.getComponent<cp::DeletionTimer>()->disable();
    sent.getComponent<cp::Name>()->setName("Vega");
    sent.getComponent<cp::Title>()->setTitle("${a}|${b}", {{"a", "x"}, {"b", ""}});
    sent.getComponent<cp::InteractionText>()->setText("Hail");

    DataStream stream;
    sent.serialize(stream);
    EntityDescriptor received;
    received.deserialize(stream);

    EXPECT_EQ(received.getComponent<cp::EntityType>()->getEntityType(), 150);
    EXPECT_EQ(received.getComponent<cp::Owner>()->getFactionIndex(), -1);
    // The timer is never sent: the receiver's starts at 0.
    EXPECT_EQ(received.getComponent<cp::DeletionTimer>()->getTimeLeft(), 0.0);
    EXPECT_EQ(received.getComponent<cp::Name>()->getName(), "Vega");
    EXPECT_EQ(received.getComponent<cp::Title>()->getTitle(), sent.getComponent<cp::Title>()->getTitle());
    EXPECT_EQ(received.getComponent<cp::InteractionText>()->getText(), "Hail");
}
