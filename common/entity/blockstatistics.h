#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <vector>

class BlockPlanItem;
class Ray;

// The summed statistics of a set of blocks: the totals of their one-block
// records and, for the whole set, its extents, mean block size, centre of
// mass, moments of inertia and thruster torque. A record of one block holds
// that block's contributions and no entries. A plan's record is built in one
// go and then shared read-only.
//
// Torque order: thrusterTorque holds the torque about Y (up, yaw) first, then
// about X (right, pitch), then about Z (look, roll). computeTorque returns
// (about X, about Y, about Z); the computation puts each value into the slot
// of its own axis, so about-X goes into thrusterTorque[1].
class BlockStatistics
{
public:
    // One block of the set: its own record, its box centre and box size.
    struct Entry;

    // The empty record: every field 0, maps empty, seven zero resources.
    BlockStatistics();
    // The totals and plan-wide figures of these blocks, kept in this order.
    explicit BlockStatistics(std::vector<Entry> blocks);
    // The same over plan items, one entry per item in the given order.
    explicit BlockStatistics(const std::vector<BlockPlanItem>& items);
    explicit BlockStatistics(const std::vector<BlockPlanItem*>& items);
    explicit BlockStatistics(const std::vector<const BlockPlanItem*>& items);

    // The entry of one item: its block's own record, box centre and box size.
    static Entry makeEntry(const BlockPlanItem& item);

    // Empties the record, its entries included.
    void reset();

    // Adds or subtracts the summed fields of other; the plan-wide fields
    // (extents, torque, mean size, centre of mass, moments) and the entries
    // stay as they are.
    BlockStatistics& operator+=(const BlockStatistics& other);
    BlockStatistics& operator-=(const BlockStatistics& other);
    BlockStatistics operator+(const BlockStatistics& other) const;
    BlockStatistics operator-(const BlockStatistics& other) const;
    // Compares every field except money and resources; a map key missing on
    // one side counts as 0. The entries take no part.
    bool operator==(const BlockStatistics& other) const;
    bool operator!=(const BlockStatistics& other) const { return !(*this == other); }

    // Lookups by block type; 0 when absent, never inserting.
    int32_t getBlockNumber(int32_t blockType) const;
    double getBlockVolume(int32_t blockType) const;
    double getBlockEnergyDrain(int32_t blockType) const;
    double getTotalEnergyDrain() const;

    // Inertia tensor of the blocks about point, in plan units: the identity
    // plus each block's eight sample masses.
    static glm::dmat3 computeInertiaTensor(const std::vector<Entry>& blocks, const glm::vec3& point);
    static glm::dmat3 computeInertiaTensor(const std::vector<BlockPlanItem>& items, const glm::vec3& point);
    // Moment of inertia of the blocks about a line, positions scaled by 10.
    static double computeMomentOfInertia(const std::vector<Entry>& blocks, const Ray& line);
    static double computeMomentOfInertia(const std::vector<BlockPlanItem>& items, const Ray& line);
    // Torque that thrust applied at a block centre exerts about the axes
    // through this record's centre of mass: (about X, about Y, about Z).
    glm::dvec3 computeTorque(const glm::vec3& thrust, const glm::vec3& blockCenter) const;

    double width = 0.0;  // extent along y
    double height = 0.0; // extent along x
    double length = 0.0; // extent along z
    double volume = 0.0;
    double mass = 0.0;
    double engineThrust = 0.0;
    double durability = 0.0;
    double hyperspacePower = 0.0;
    double shieldDurability = 0.0;
    double cargoHold = 0.0;
    glm::dvec3 thrusterTorque{0.0}; // about Y, about X, about Z (see above)
    glm::dvec3 gyroTorque{0.0};
    double inertiaDampening = 0.0;
    glm::vec3 thrusterThrust{0.0f};
    double energyGeneration = 0.0;
    double energyStorage = 0.0;
    double hangarSpace = 0.0;
    glm::vec3 averageBlockSize{0.0f};
    glm::vec3 centerOfMass{0.0f};
    glm::vec3 momentOfInertia{0.0f}; // about the axes through the centre of mass along x, y, z
    double processingPower = 0.0;
    double crewLoad = 0.0;
    double productionCapacity = 0.0;
    double torpedoStorage = 0.0;
    double academyCapacity = 0.0;
    double cloningCapacity = 0.0;
    std::map<int32_t, int32_t> blockCounts;
    std::map<int32_t, double> blockVolumes;
    std::map<int32_t, double> energyDrains;
    double money = 0.0;
    std::vector<double> resources; // one entry per material number

    std::vector<Entry> blocks;

    // Added to energyGeneration and energyStorage of every non-empty set.
    static constexpr double baseEnergyGeneration = 500'000'000.0;
    static constexpr double baseEnergyStorage = 20'000'000'000.0;
    static constexpr int numMaterials = 7;

private:
    // Empties every field except the entries.
    void resetTotals();
    void compute();
    // Applies op(mine, other's) to every summed field, map entry and resource.
    template <typename Operation>
    void combine(const BlockStatistics& other, Operation op);
};

struct BlockStatistics::Entry
{
    BlockStatistics statistics;
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
};
