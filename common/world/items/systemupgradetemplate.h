#pragma once

#include "common/data/serializable.h"
#include "common/util/seed.h"
#include "common/world/items/rarity.h"

#include <string>

class DataRow;

// A ship system upgrade as an item: the upgrade's script and the seed and
// rarity it hands that script. What the upgrade does, costs and needs is the
// script's business. Items come from the server's own data (loot, stores,
// saved crafts); a handler never builds one from a client's bytes, since the
// script path decides what runs on the server.
class SystemUpgradeTemplate : public Serializable
{
public:
    SystemUpgradeTemplate() = default;
    SystemUpgradeTemplate(const std::string& script, Rarity rarity, Seed seed);

    // The seed (8 bytes), the rarity (1 signed byte) and the script path
    // (uint32 length, then its bytes). Reading a short stream throws
    // std::out_of_range and changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;

    // Columns prefix + "seed" (long long), "script" (string) and "rarity"
    // (int). A missing column reads as 0, empty, Common; an unreadable one
    // the same, logged.
    void toTable(const std::string& prefix, const DataRow& row) const;
    void fromTable(const std::string& prefix, const DataRow& row);

    bool operator==(const SystemUpgradeTemplate& other) const;

    std::string script;
    Seed seed{0};
    Rarity rarity;
};
