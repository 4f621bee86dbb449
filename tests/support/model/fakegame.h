#pragma once

#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/util/namedformat.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test
{

// A faction of a fake game: a player, an AI faction or an alliance, with the
// ship records of its crafts and a log of what it was told.
struct FakeGameFaction : IPlayer, IAlliance, IShipOwner
{
    enum class Kind
    {
        Player,
        AI,
        Alliance
    };
    struct Message
    {
        ut::Localization::NamedFormat sender;
        int32_t type;
        std::string text;
        std::vector<ut::PluralForm> arguments;
    };

    FakeGameFaction(Kind kind, std::string name) : kind(kind), name(std::move(name)) {}

    bool isPlayer() const override { return kind == Kind::Player; }
    bool isAIFaction() const override { return kind == Kind::AI; }
    bool isAlliance() const override { return kind == Kind::Alliance; }
    std::string getName() const override { return name; }
    void notify(const ut::Localization::NamedFormat& sender, NotificationType type, const std::string& text,
                std::vector<ut::PluralForm>&& arguments) override
    {
        messages.push_back({sender, int32_t(type), text, std::move(arguments)});
    }
    std::size_t getLogoutTimeStamp() const override { return 0; }
    int getAlliance() const override { return alliance; }
    int getGroupId() const override { return group; }
    void setCraftId(const ut::uuid& id) override { craft = id; }
    bool contains(int playerIndex) const override { return members.contains(playerIndex); }

    float getShipPaymentTime(const std::string& craftName) const override
    {
        const auto it = paymentTimes.find(craftName);
        return it == paymentTimes.end() ? 0.0f : it->second;
    }
    void updateShipPayDay(const std::string& craftName, float seconds) override { paymentTimes[craftName] = seconds; }
    bool canOwnCraft(Entity&, bool notifyFaction) override
    {
        if (!mayOwnMore && notifyFaction)
            messages.push_back({{}, 0, "Maximum ship limit per faction (%s) of this server reached!", {}});
        return mayOwnMore;
    }

    Kind kind;
    std::string name;
    int alliance = -1;
    int group = -1;
    ut::uuid craft;
    std::set<int> members;
    std::map<std::string, float> paymentTimes;
    bool mayOwnMore = true;
    std::vector<Message> messages;
};

// A game of factions by index, with their online flags and the players
// seated in crafts. AI factions are no ship owners: they answer as a
// faction only.
struct FakeGame : IGameContext
{
    FakeGameFaction& add(int index, FakeGameFaction::Kind kind, const std::string& name)
    {
        auto& faction = factions[index];
        faction = std::make_unique<FakeGameFaction>(kind, name);
        return *faction;
    }

    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override
    {
        const auto it = factions.find(index);
        if (it == factions.end())
            return nullptr;
        if (it->second->kind == FakeGameFaction::Kind::AI)
            return &aiView(*it->second);
        return static_cast<IPlayer*>(it->second.get());
    }
    IPlayer* getPlayer(int index) const override
    {
        const auto it = factions.find(index);
        return it != factions.end() && it->second->kind == FakeGameFaction::Kind::Player ? it->second.get() : nullptr;
    }
    bool isPlayerOnline(int index) const override { return online.contains(index); }
    std::vector<IPlayer*> getPilots(const Entity& craft) const override
    {
        std::vector<IPlayer*> result;
        const auto it = pilots.find(&craft);
        if (it != pilots.end())
            for (int index : it->second)
                if (IPlayer* player = getPlayer(index))
                    result.push_back(player);
        return result;
    }

    std::map<int, std::unique_ptr<FakeGameFaction>> factions;
    std::set<int> online;
    std::map<const Entity*, std::vector<int>> pilots;

private:
    // An AI faction seen through a plain IFaction, so that it owns no ships.
    struct AIView : IFaction
    {
        explicit AIView(FakeGameFaction& faction) : faction(faction) {}
        bool isPlayer() const override { return false; }
        bool isAIFaction() const override { return true; }
        bool isAlliance() const override { return false; }
        std::string getName() const override { return faction.name; }
        void notify(const ut::Localization::NamedFormat& sender, NotificationType type, const std::string& text,
                    std::vector<ut::PluralForm>&& arguments) override
        {
            faction.notify(sender, type, text, std::move(arguments));
        }
        FakeGameFaction& faction;
    };
    IFaction& aiView(FakeGameFaction& faction) const
    {
        auto& view = aiViews[&faction];
        if (!view)
            view = std::make_unique<AIView>(faction);
        return *view;
    }
    mutable std::map<const FakeGameFaction*, std::unique_ptr<AIView>> aiViews;
};

} // namespace test
