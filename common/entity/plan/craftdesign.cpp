#include "common/entity/plan/craftdesign.h"

#include "common/data/datastream.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/diagnostics/files.h"

#include <boost/property_tree/ptree.hpp>

#include <stdexcept>
#include <utility>

namespace
{

using boost::property_tree::ptree;

// Block index and the smallest turret design (three empty plans at least).
constexpr uint64_t minTurretEntryBytes = 4;

} // namespace

CraftDesign::CraftDesign() : plan(std::make_unique<BlockPlan>())
{
}

CraftDesign::CraftDesign(const BlockPlan& plan) : plan(std::make_unique<BlockPlan>(plan))
{
}

CraftDesign::CraftDesign(BlockPlan&& plan) : plan(std::make_unique<BlockPlan>(std::move(plan)))
{
}

CraftDesign::CraftDesign(const CraftDesign& other)
    : Serializable(other), XmlSerializable(other), turretDesigns(other.turretDesigns),
      plan(std::make_unique<BlockPlan>(*other.plan))
{
}

CraftDesign& CraftDesign::operator=(const CraftDesign& other)
{
    if (this != &other)
    {
        *plan = *other.plan;
        turretDesigns = other.turretDesigns;
    }
    return *this;
}

CraftDesign::~CraftDesign() = default;

void CraftDesign::setPlan(const BlockPlan& newPlan)
{
    *plan = newPlan;
}

void CraftDesign::setPlan(BlockPlan&& newPlan)
{
    *plan = std::move(newPlan);
}

bool CraftDesign::isEmpty() const
{
    if (!plan->empty())
        return false;
    for (const auto& entry : turretDesigns)
        if (!entry.second.empty())
            return false;
    return true;
}

void CraftDesign::dropUnmountedTurrets()
{
    std::erase_if(turretDesigns, [this](const auto& entry) { return !plan->getBlock(entry.first); });
}

void CraftDesign::serialize(IOutDataStream& out) const
{
    plan->serialize(out);
    out << uint32_t(turretDesigns.size());
    for (const auto& [index, design] : turretDesigns)
    {
        out << index;
        design.serialize(out);
    }
}

void CraftDesign::deserialize(IInDataStream& in)
{
    CraftDesign read;
    read.plan->deserialize(in);
    uint32_t count = 0;
    in >> count;
    in.requireRemaining(uint64_t(count) * minTurretEntryBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        in >> index;
        TurretDesign design;
        design.deserialize(in);
        read.turretDesigns.emplace(index, std::move(design));
    }
    read.dropUnmountedTurrets();
    std::swap(plan, read.plan);
    std::swap(turretDesigns, read.turretDesigns);
}

void CraftDesign::toXml(ptree& node) const
{
    for (const auto& [index, design] : turretDesigns)
    {
        ptree& child = node.add_child("turretDesign", ptree());
        design.toXml(child);
        child.put("<xmlattr>.blockIndex", index);
    }
    plan->toXml(node.add_child("plan", ptree()));
}

void CraftDesign::fromXml(const ptree& node)
{
    CraftDesign read;
    for (const auto& child : node)
    {
        if (child.first == "plan")
        {
            read.plan->fromXml(child.second);
        }
        else if (child.first == "turretDesign")
        {
            TurretDesign design;
            design.fromXml(child.second);
            if (const auto index = child.second.get_optional<int32_t>("<xmlattr>.blockIndex"))
                read.turretDesigns[*index] = std::move(design);
        }
    }
    read.dropUnmountedTurrets();
    std::swap(plan, read.plan);
    std::swap(turretDesigns, read.turretDesigns);
}

boost::filesystem::path CraftDesign::designFilePath(const boost::filesystem::path& folder, const std::string& name)
{
    // The extension is ours, so a name cannot pick another kind of file.
    if (name.empty())
        throw std::invalid_argument("invalid file name: ");
    return ut::fileInFolder(folder, name + ".xml");
}

void CraftDesign::saveToFolder(const boost::filesystem::path& folder, const std::string& name,
                               const std::string& rootName) const
{
    saveToFile(designFilePath(folder, name), rootName);
}

int CraftDesign::loadFromFolder(const boost::filesystem::path& folder, const std::string& name)
{
    return loadFromFile(designFilePath(folder, name));
}
