#include "common/world/items/systemupgradetemplate.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

#include <utility>

SystemUpgradeTemplate::SystemUpgradeTemplate(const std::string& script, Rarity rarity, Seed seed)
    : script(script), seed(seed), rarity(rarity)
{
}

void SystemUpgradeTemplate::serialize(IOutDataStream& out) const
{
    seed.serialize(out);
    out << rarity << script;
}

void SystemUpgradeTemplate::deserialize(IInDataStream& in)
{
    Seed readSeed{0};
    Rarity readRarity;
    std::string readScript;
    readSeed.deserialize(in);
    in >> readRarity >> readScript;
    seed = readSeed;
    rarity = readRarity;
    script = std::move(readScript);
}

void SystemUpgradeTemplate::toTable(const std::string& prefix, const DataRow& row) const
{
    row.set<long long>(prefix + "seed", seed.value);
    row.set(prefix + "script", script);
    row.set<int>(prefix + "rarity", rarity.toInt());
}

void SystemUpgradeTemplate::fromTable(const std::string& prefix, const DataRow& row)
{
    seed = Seed(row.get<long long>(prefix + "seed", 0));
    row.get(prefix + "script", script, "");
    rarity = Rarity(row.get<int>(prefix + "rarity", 0));
}

bool SystemUpgradeTemplate::operator==(const SystemUpgradeTemplate& other) const
{
    return script == other.script && seed.value == other.seed.value && rarity == other.rarity;
}
