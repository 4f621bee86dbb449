#pragma once

#include "common/data/serializable.h"
#include "common/util/math/color.h"
#include "common/util/xmlserializable.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockPlan;
class DataBase;

// The three parts of a turret design.
enum TurretPartType : int32_t
{
    TurretPartBase = 0,
    TurretPartBody = 1,
    TurretPartBarrel = 2,
};

// A turret as the player builds it: base, body and barrel, each a small plan
// at a position, with the muzzle positions, the size and the shot colour.
// A coaxial design consists of its base alone. A plain value without a lock.
class TurretDesign : public Serializable, public XmlSerializable
{
public:
    // One part: its plan (owned, never null) and where it sits in the turret.
    class Part : public Serializable, public XmlSerializable
    {
    public:
        Part();
        Part(const Part& other);
        Part& operator=(const Part& other);
        ~Part() override;

        // Attributes "px", "py", "pz" and a child "plan".
        void toXml(boost::property_tree::ptree& node) const override;
        void fromXml(const boost::property_tree::ptree& node) override;
        // The plan, then the position.
        void serialize(IOutDataStream& out) const override;
        void deserialize(IInDataStream& in) override;

        glm::vec3 position{0.0f};
        std::unique_ptr<BlockPlan> plan;
    };

    TurretDesign() = default;

    // Other values throw std::runtime_error "Invalid value %i in TurretPartType enum".
    Part& getPart(TurretPartType type);
    const Part& getPart(TurretPartType type) const;
    glm::vec3& getPartPosition(TurretPartType type) { return getPart(type).position; }
    const glm::vec3& getPartPosition(TurretPartType type) const { return getPart(type).position; }
    BlockPlan& getPartPlan(TurretPartType type) { return *getPart(type).plan; }
    const BlockPlan& getPartPlan(TurretPartType type) const { return *getPart(type).plan; }

    // All three part plans without blocks.
    bool empty() const;
    size_t numBlocks() const;

    // Reading replaces everything; a coaxial design saved before format 2.0.0
    // gets its muzzle positions turned a quarter turn about +X.
    void toXml(boost::property_tree::ptree& node) const override;
    void fromXml(const boost::property_tree::ptree& node) override;
    // Reads all or nothing; a count larger than the bytes left throws the
    // stream's std::out_of_range before anything is allocated.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Table form: tables named prefix + "_turret_design_parts", "_muzzle_positions",
    // "_meta" and two per part plan. Writing fails when one of them exists;
    // reading replaces everything and leaves what a missing table holds at
    // its default.
    void toDataBase(const std::string& prefix, DataBase& database) const;
    void fromDataBase(const std::string& prefix, DataBase& database);

    Part base;
    Part body;
    Part barrel;
    float size = 0.5f;
    bool coaxial = false;
    Color shotColor{0u};
    std::vector<glm::vec3> muzzlePositions;
};
