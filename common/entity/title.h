#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/namedformat.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cp
{

// The entity's title: a translatable text with named values, which each
// player reads in their own language. Receivers learn of every change made
// through the setters.
class Title : public BaseComponent
{
public:
    static constexpr int Type = 205;
    static constexpr int Slot = 22;

    // (name, text) pairs of the title's values, in order.
    using Arguments = std::vector<std::pair<std::string, std::string>>;

    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onTitleChanged(Title& component) = 0;
    };

    explicit Title(Entity* entity);
    // A format object of its own with the same text and values; no receivers.
    Title(const Title& other);
    // Copies the other's text and values into this component's format; marks
    // nothing and tells nobody.
    Title& operator=(const Title& other);

    // Text and values (each a plain text) together; always marks for a full
    // update and tells the receivers, also when nothing differs.
    void setTitle(const std::string& text, const Arguments& arguments);
    // Only the values; marks and tells as setTitle.
    void setTitleArguments(const Arguments& arguments);

    const ut::Localization::NamedFormat& getTitle() const { return *title; }
    ut::Localization::NamedFormat getTitleFormat() const { return *title; }
    // The values as (name, untranslated singular) pairs.
    Arguments getTitleArguments() const;
    // The title in the active language with its values put in.
    std::string getTranslatedTitle() const;

    void registerCallback(CallbackReceiver* receiver, int32_t priority) { receivers.add(receiver, priority); }

    // The format's byte form; reading marks nothing and tells nobody.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Columns "title", "title_keys" and "title_args", the values' names and
    // singulars joined with "|". Names and texts that split into different
    // counts give a title without values; values with an empty name are dropped.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    void changed();

    ReceiverRegistry<CallbackReceiver> receivers;
    std::shared_ptr<ut::Localization::NamedFormat> title;
};
static_assert(Title::Slot == TypeToSlot(Title::Type));

} // namespace cp
