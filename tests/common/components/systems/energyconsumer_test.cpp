#include "common/components/systems/energyconsumer.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/uuid.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{

// A consumer with the answers a test asks for; type and slot of the ship
// systems, whose class default is high and not adjustable.
class TestConsumer : public cp::EnergyConsumer
{
public:
    explicit TestConsumer(bool adjustable = true) : EnergyConsumer(nullptr, 208, 25), adjustable(adjustable) {}

    double getRequiredEnergy() const override { return 1.0; }
    std::string getDisplayName() const override { return "Test"; }
    std::string getIconPath() const override { return "test.png"; }
    int getDefaultPriority() const override { return 10000000; }
    bool isAdjustable() const override { return adjustable; }
    BaseComponent* clone() const override { return new TestConsumer(*this); }

    bool adjustable;
};

// Records (receiver name, consumer, priority) in call order.
struct Heard
{
    char receiver;
    const cp::EnergyConsumer* consumer;
    int priority;
    bool operator==(const Heard&) const = default;
};

class Listener : public cp::EnergyConsumer::CallbackReceiver
{
public:
    Listener(char name, std::vector<Heard>& log) : name(name), log(log) {}
    void onPriorityChanged(cp::EnergyConsumer* consumer, int priority) override
    {
        log.push_back({name, consumer, priority});
    }

    char name;
    std::vector<Heard>& log;
};

std::vector<uint8_t> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.data());
    return std::vector<uint8_t>(data, data + stream.size());
}

TEST(EnergyConsumer, FreshConsumerIsEnabledUnpoweredWithoutPriorityAndStreamsFiveBytes)
{
    TestConsumer consumer;
    EXPECT_EQ(consumer.getRawPriority(), -1);
    EXPECT_TRUE(consumer.isEnabled());
    EXPECT_EQ(consumer.getEnergyFactor(), 0.0f);

    DataStream stream;
    consumer.serialize(stream);
    EXPECT_EQ(bytesOf(stream), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    DataStream update;
    consumer.writeUpdate(update);
    EXPECT_EQ(bytesOf(update), bytesOf(stream));
}

TEST(EnergyConsumer, PriorityChangesReachReceiversHighestOrderFirstAndOnlyWhenChanged)
{
    std::vector<Heard> log;
    Listener low('l', log), high('h', log);
    TestConsumer consumer;
    consumer.registerCallbackReceiver(&low, 0);
    consumer.registerCallbackReceiver(&high, 5);
    consumer.registerCallbackReceiver(&high, 5);

    consumer.setPriority(7);
    consumer.setPriority(7);
    EXPECT_EQ(log, (std::vector<Heard>{{'h', &consumer, 7}, {'l', &consumer, 7}}));
    EXPECT_EQ(consumer.getPriority(), 7);

    // -1 is stored and announced; asking for the priority puts the default back.
    log.clear();
    consumer.setPriority(-1);
    EXPECT_EQ(consumer.getRawPriority(), -1);
    EXPECT_EQ(consumer.getPriority(), 10000000);
    EXPECT_EQ(consumer.getRawPriority(), 10000000);
    EXPECT_EQ(log, (std::vector<Heard>{{'h', &consumer, -1},
                                       {'l', &consumer, -1},
                                       {'h', &consumer, 10000000},
                                       {'l', &consumer, 10000000}}));
}

TEST(EnergyConsumer, ConsumerThatIsNotAdjustableAlwaysReportsItsDefault)
{
    std::vector<Heard> log;
    Listener listener('l', log);
    TestConsumer consumer(false);
    consumer.setPriority(5);
    consumer.registerCallbackReceiver(&listener);

    EXPECT_EQ(consumer.getPriority(), 10000000);
    EXPECT_EQ(consumer.getPriority(), 10000000);
    EXPECT_EQ(log, (std::vector<Heard>{{'l', &consumer, 10000000}}));
}

TEST(EnergyConsumer, SwitchingMarksForFullSyncOnlyOnChangeAndTellsNoReceiver)
{
    std::vector<Heard> log;
    Listener listener('l', log);
    TestConsumer consumer;
    consumer.registerCallbackReceiver(&listener);
    test::MarkRecorder recorder;

    consumer.setEnabled(false);
    consumer.setEnabled(false);
    EXPECT_FALSE(consumer.isEnabled());
    using Mark = std::pair<const cp::BaseComponent*, bool>;
    EXPECT_EQ(recorder.marks, (std::vector<Mark>{{&consumer, true}}));
    consumer.setEnabled(true);
    EXPECT_EQ(recorder.marks.size(), 2u);
    EXPECT_TRUE(log.empty());
}

TEST(EnergyConsumer, ReadingTheStreamSetsFieldsSilentlyAndKeepsWhatWasReadBeforeAShortEnd)
{
    DataStream disabled;
    TestConsumer source;
    source.setPriority(3);
    source.setEnabled(false);
    source.serialize(disabled);

    std::vector<Heard> log;
    Listener listener('l', log);
    TestConsumer consumer;
    consumer.registerCallbackReceiver(&listener);
    test::MarkRecorder recorder;

    DataStream stream;
    stream << int32_t(42) << uint8_t(7);
    consumer.readUpdate(stream);
    EXPECT_EQ(consumer.getRawPriority(), 42);
    EXPECT_TRUE(consumer.isEnabled()); // any non-zero byte

    consumer.deserialize(disabled);
    EXPECT_EQ(consumer.getRawPriority(), 3);
    EXPECT_FALSE(consumer.isEnabled());

    DataStream shortStream;
    shortStream << int32_t(9);
    EXPECT_THROW(consumer.deserialize(shortStream), std::out_of_range);
    EXPECT_EQ(consumer.getRawPriority(), 9);
    EXPECT_FALSE(consumer.isEnabled());

    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(recorder.marks.empty());
}

TEST(EnergyConsumer, TableFormRoundTripsAndFallsBackToDefaults)
{
    TestConsumer source;
    source.setPriority(12);
    source.setEnabled(false);
    DataTable table(nullptr);
    source.toDataTable(table, table.newRow(), ut::uuid());
    EXPECT_EQ(table.getColumnNames(), (std::set<std::string>{"energy_consumer_enabled", "energy_consumer_priority"}));

    TestConsumer loaded;
    loaded.fromDataTable(table, table.getRow(0u), ut::uuid());
    EXPECT_EQ(loaded.getRawPriority(), 12);
    EXPECT_FALSE(loaded.isEnabled());

    // Missing columns: the defaults, silently.
    test::LogCapture errors(test::LogCapture::error);
    DataTable empty(nullptr);
    const DataRow emptyRow = empty.newRow();
    loaded.fromDataTable(empty, emptyRow, ut::uuid());
    EXPECT_EQ(loaded.getRawPriority(), -1);
    EXPECT_TRUE(loaded.isEnabled());
    EXPECT_EQ(errors.text(), "");

    // A priority column of the wrong value type: the default, with a warning.
    loaded.setPriority(4);
    DataTable wrong(nullptr);
    const DataRow wrongRow = wrong.newRow();
    wrongRow.set<double>("energy_consumer_priority", 2.0);
    loaded.fromDataTable(wrong, wrongRow, ut::uuid());
    EXPECT_EQ(loaded.getRawPriority(), -1);
    EXPECT_EQ(test::countOf(errors.text(), "Warning: Exception while reading energy_consumer_priority from data column: "),
              1);
}

TEST(EnergyConsumer, CloneKeepsPrioritySwitchAndFactorButNoReceivers)
{
    std::vector<Heard> log;
    Listener listener('l', log);
    TestConsumer consumer;
    consumer.registerCallbackReceiver(&listener);
    consumer.setPriority(6);
    consumer.setEnabled(false);
    consumer.setEnergyFactor(0.25f);
    log.clear();

    std::unique_ptr<cp::BaseComponent> copy(consumer.clone());
    auto& clone = static_cast<TestConsumer&>(*copy);
    EXPECT_EQ(clone.getRawPriority(), 6);
    EXPECT_FALSE(clone.isEnabled());
    EXPECT_EQ(clone.getEnergyFactor(), 0.25f);
    clone.setPriority(1);
    EXPECT_TRUE(log.empty());
}

} // namespace
