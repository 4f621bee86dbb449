#pragma once

#include "common/data/serializable.h"
#include "common/util/xmlserializable.h"
#include "common/world/items/turretdesign.h"

#include <cstdint>
#include <map>
#include <memory>

class BlockPlan;

// What the player saves, shares and applies in building mode: a craft's block
// plan with the turret designs mounted on some of its blocks (keyed by block
// index). Readers parse into a scratch design and replace this one only when
// the whole input was read; turret designs on blocks the plan lacks are
// dropped. A plain value without a lock.
class CraftDesign : public Serializable, public XmlSerializable
{
public:
    CraftDesign();
    explicit CraftDesign(const BlockPlan& plan);
    explicit CraftDesign(BlockPlan&& plan);
    CraftDesign(const CraftDesign& other);
    CraftDesign& operator=(const CraftDesign& other);
    ~CraftDesign() override;

    const BlockPlan& getPlan() const { return *plan; }
    BlockPlan& getPlan() { return *plan; }
    // The turret designs stay.
    void setPlan(const BlockPlan& newPlan);
    void setPlan(BlockPlan&& newPlan);

    // No blocks in the plan and only empty turret designs.
    bool isEmpty() const;

    // The plan, a uint32 count, then per entry an int32 block index and the
    // turret design. Of two entries for one block the first stays. A count
    // larger than the bytes left throws the stream's std::out_of_range.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Children "turretDesign" (with attribute "blockIndex") and "plan". Of two
    // designs for one block the later stays; one without a valid index is skipped.
    void toXml(boost::property_tree::ptree& node) const override;
    void fromXml(const boost::property_tree::ptree& node) override;

    // Design files by name: the name is a plain file name without ".xml" that
    // stays inside the designs folder given by the caller; anything else throws
    // std::invalid_argument before a file is touched. Saving goes through the
    // file securer; loading returns 1 for a missing or empty file, 0 when read.
    void saveToFolder(const boost::filesystem::path& folder, const std::string& name,
                      const std::string& rootName) const;
    int loadFromFolder(const boost::filesystem::path& folder, const std::string& name);
    static boost::filesystem::path designFilePath(const boost::filesystem::path& folder, const std::string& name);

    std::map<int32_t, TurretDesign> turretDesigns;

private:
    // Drops turret designs whose block the plan lacks.
    void dropUnmountedTurrets();

    std::unique_ptr<BlockPlan> plan;
};
