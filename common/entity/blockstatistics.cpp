#include "common/entity/blockstatistics.h"

#include "common/entity/blocksampleoffsets.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/util/math/ray.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

template <typename Map, typename Operation>
void combineMaps(Map& into, const Map& from, Operation operation)
{
    for (const auto& [key, value] : from)
    {
        auto& entry = into[key];
        entry = operation(entry, value);
    }
}

template <typename Operation>
void combineResources(std::vector<double>& into, const std::vector<double>& from, Operation operation)
{
    if (into.size() < from.size())
        into.resize(from.size(), 0.0);
    for (size_t i = 0; i < from.size(); ++i)
        into[i] = operation(into[i], from[i]);
}

// Equal when every key of either map has equal values, a missing key counting as 0.
template <typename Map>
bool mapsEqual(const Map& a, const Map& b)
{
    auto valueIn = [](const Map& map, const typename Map::key_type& key) {
        auto found = map.find(key);
        return found == map.end() ? typename Map::mapped_type(0) : found->second;
    };
    for (const auto& [key, value] : a)
        if (!(value == valueIn(b, key)))
            return false;
    for (const auto& [key, value] : b)
        if (!(value == valueIn(a, key)))
            return false;
    return true;
}

template <typename Map>
typename Map::mapped_type lookup(const Map& map, int32_t key)
{
    auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type(0) : found->second;
}

const glm::vec3 axes[3] = {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};

} // namespace

BlockStatistics::BlockStatistics()
{
    compute();
}

BlockStatistics::BlockStatistics(std::vector<Entry> blocks) : blocks(std::move(blocks))
{
    compute();
}

namespace
{

template <typename Items, typename Access>
std::vector<BlockStatistics::Entry> entriesOf(const Items& items, Access access)
{
    std::vector<BlockStatistics::Entry> entries;
    entries.reserve(items.size());
    for (const auto& item : items)
        entries.push_back(BlockStatistics::makeEntry(access(item)));
    return entries;
}

const BlockPlanItem& itself(const BlockPlanItem& item)
{
    return item;
}

const BlockPlanItem& pointee(const BlockPlanItem* item)
{
    return *item;
}

} // namespace

BlockStatistics::BlockStatistics(const std::vector<BlockPlanItem>& items) : BlockStatistics(entriesOf(items, itself))
{
}

BlockStatistics::BlockStatistics(const std::vector<BlockPlanItem*>& items) : BlockStatistics(entriesOf(items, pointee))
{
}

BlockStatistics::BlockStatistics(const std::vector<const BlockPlanItem*>& items)
    : BlockStatistics(entriesOf(items, pointee))
{
}

BlockStatistics::Entry BlockStatistics::makeEntry(const BlockPlanItem& item)
{
    const Box& box = item.block.getBox();
    return Entry{item.getStatistics(), (box.lower + box.upper) * 0.5f, box.upper - box.lower};
}

glm::dmat3 BlockStatistics::computeInertiaTensor(const std::vector<BlockPlanItem>& items, const glm::vec3& point)
{
    return computeInertiaTensor(entriesOf(items, itself), point);
}

double BlockStatistics::computeMomentOfInertia(const std::vector<BlockPlanItem>& items, const Ray& line)
{
    return computeMomentOfInertia(entriesOf(items, itself), line);
}

void BlockStatistics::reset()
{
    resetTotals();
    blocks.clear();
}

void BlockStatistics::resetTotals()
{
    std::vector<Entry> kept = std::move(blocks);
    width = height = length = 0.0;
    volume = mass = engineThrust = durability = hyperspacePower = shieldDurability = cargoHold = 0.0;
    thrusterTorque = glm::dvec3(0.0);
    gyroTorque = glm::dvec3(0.0);
    inertiaDampening = 0.0;
    thrusterThrust = glm::vec3(0.0f);
    energyGeneration = energyStorage = hangarSpace = 0.0;
    averageBlockSize = centerOfMass = momentOfInertia = glm::vec3(0.0f);
    processingPower = crewLoad = productionCapacity = torpedoStorage = academyCapacity = cloningCapacity = 0.0;
    blockCounts.clear();
    blockVolumes.clear();
    energyDrains.clear();
    money = 0.0;
    resources.assign(numMaterials, 0.0);
    blocks = std::move(kept);
}

void BlockStatistics::compute()
{
    resetTotals();

    glm::vec3 massSum(0.0f);
    glm::vec3 sizeSum(0.0f);
    glm::vec3 lower(std::numeric_limits<float>::infinity());
    glm::vec3 upper(-std::numeric_limits<float>::infinity());
    for (const Entry& entry : blocks)
    {
        *this += entry.statistics;
        massSum += entry.center * float(entry.statistics.mass);
        sizeSum += entry.size;
        glm::vec3 half = entry.size * 0.5f;
        lower = glm::min(lower, entry.center - half);
        upper = glm::max(upper, entry.center + half);
    }

    centerOfMass = mass != 0.0 ? massSum / float(mass) : massSum;

    if (blocks.empty())
    {
        width = height = length = 0.0;
    }
    else
    {
        averageBlockSize = sizeSum / float(blocks.size());
        energyGeneration += baseEnergyGeneration;
        energyStorage += baseEnergyStorage;
        width = double(upper.y - lower.y);
        height = double(upper.x - lower.x);
        length = double(upper.z - lower.z);
    }

    for (int axis = 0; axis < 3; ++axis)
    {
        Ray line(centerOfMass, axes[axis]);
        double moment = 0.0;
        for (const Entry& entry : blocks)
        {
            for (int k = 0; k < 8; ++k)
            {
                glm::vec3 sample = blockSamplePoint(entry.center, entry.size, k);
                moment += entry.statistics.mass * 0.125 * 100.0 * double(line.distanceToPoint2(sample));
            }
        }
        momentOfInertia[axis] = float(moment);
    }

    thrusterTorque = glm::dvec3(0.0);
    for (const Entry& entry : blocks)
    {
        if (entry.statistics.thrusterThrust == glm::vec3(0.0f))
            continue;
        glm::dvec3 torque = computeTorque(entry.statistics.thrusterThrust, entry.center);
        // About X, about Y, about Z into the record's order Y, X, Z.
        thrusterTorque[0] += torque.y;
        thrusterTorque[1] += torque.x;
        thrusterTorque[2] += torque.z;
    }
}

glm::dvec3 BlockStatistics::computeTorque(const glm::vec3& thrust, const glm::vec3& blockCenter) const
{
    struct AxisOrder
    {
        int axis;
        int first;
        int second;
    };
    // Y first, then X, then Z, each with its two other axes.
    const AxisOrder order[3] = {{1, 0, 2}, {0, 1, 2}, {2, 0, 1}};

    glm::dvec3 result(0.0);
    for (const AxisOrder& o : order)
    {
        Ray line(centerOfMass, axes[o.axis]);
        glm::vec3 d = blockCenter - line.closestPoint(blockCenter);
        glm::vec3 t = glm::cross(d, axes[o.axis]);
        double firstWeight = 0.0;
        double secondWeight = 0.0;
        float tLength = glm::length(t);
        if (tLength != 0.0f)
        {
            glm::vec3 n = t / tLength;
            firstWeight = std::abs(double(n[o.first]));
            secondWeight = std::abs(double(n[o.second]));
        }
        double r = double(glm::length(d)) * 10.0;
        result[o.axis] = r * (firstWeight * double(thrust[o.first]) + secondWeight * double(thrust[o.second]));
    }
    return result;
}

glm::dmat3 BlockStatistics::computeInertiaTensor(const std::vector<Entry>& blocks, const glm::vec3& point)
{
    glm::dmat3 tensor(1.0);
    for (const Entry& entry : blocks)
    {
        double m = entry.statistics.mass * 0.125;
        for (int k = 0; k < 8; ++k)
        {
            glm::dvec3 r = glm::dvec3(blockSamplePoint(entry.center, entry.size, k) - point);
            double xy = r.x * r.y;
            double xz = r.x * r.z;
            double yz = r.y * r.z;
            tensor += m * glm::dmat3(r.y * r.y + r.z * r.z, -xy, -xz, //
                                     -xy, r.x * r.x + r.z * r.z, -yz, //
                                     -xz, -yz, r.x * r.x + r.y * r.y);
        }
    }
    return tensor;
}

double BlockStatistics::computeMomentOfInertia(const std::vector<Entry>& blocks, const Ray& line)
{
    double moment = 0.0;
    for (const Entry& entry : blocks)
    {
        for (int k = 0; k < 8; ++k)
        {
            glm::vec3 sample = blockSampleOffsets[k] * 10.0f * entry.size + entry.center * 10.0f;
            moment += 0.125 * entry.statistics.mass * double(line.distanceToPoint2(sample));
        }
    }
    return moment;
}

template <typename Operation>
void BlockStatistics::combine(const BlockStatistics& o, Operation op)
{
    volume = op(volume, o.volume);
    mass = op(mass, o.mass);
    engineThrust = op(engineThrust, o.engineThrust);
    durability = op(durability, o.durability);
    hyperspacePower = op(hyperspacePower, o.hyperspacePower);
    shieldDurability = op(shieldDurability, o.shieldDurability);
    cargoHold = op(cargoHold, o.cargoHold);
    gyroTorque = op(gyroTorque, o.gyroTorque);
    inertiaDampening = op(inertiaDampening, o.inertiaDampening);
    thrusterThrust = op(thrusterThrust, o.thrusterThrust); // single precision
    energyGeneration = op(energyGeneration, o.energyGeneration);
    energyStorage = op(energyStorage, o.energyStorage);
    hangarSpace = op(hangarSpace, o.hangarSpace);
    processingPower = op(processingPower, o.processingPower);
    crewLoad = op(crewLoad, o.crewLoad);
    productionCapacity = op(productionCapacity, o.productionCapacity);
    torpedoStorage = op(torpedoStorage, o.torpedoStorage);
    academyCapacity = op(academyCapacity, o.academyCapacity);
    cloningCapacity = op(cloningCapacity, o.cloningCapacity);
    money = op(money, o.money);
    combineMaps(blockCounts, o.blockCounts, op);
    combineMaps(blockVolumes, o.blockVolumes, op);
    combineMaps(energyDrains, o.energyDrains, op);
    combineResources(resources, o.resources, op);
}

BlockStatistics& BlockStatistics::operator+=(const BlockStatistics& other)
{
    combine(other, [](const auto& a, const auto& b) { return a + b; });
    return *this;
}

BlockStatistics& BlockStatistics::operator-=(const BlockStatistics& other)
{
    combine(other, [](const auto& a, const auto& b) { return a - b; });
    return *this;
}

BlockStatistics BlockStatistics::operator+(const BlockStatistics& other) const
{
    BlockStatistics result = *this;
    return result += other;
}

BlockStatistics BlockStatistics::operator-(const BlockStatistics& other) const
{
    BlockStatistics result = *this;
    return result -= other;
}

bool BlockStatistics::operator==(const BlockStatistics& o) const
{
    return width == o.width && height == o.height && length == o.length && volume == o.volume && mass == o.mass &&
           engineThrust == o.engineThrust && durability == o.durability && hyperspacePower == o.hyperspacePower &&
           shieldDurability == o.shieldDurability && cargoHold == o.cargoHold && thrusterTorque == o.thrusterTorque &&
           gyroTorque == o.gyroTorque && inertiaDampening == o.inertiaDampening &&
           thrusterThrust == o.thrusterThrust && energyGeneration == o.energyGeneration &&
           energyStorage == o.energyStorage && hangarSpace == o.hangarSpace &&
           averageBlockSize == o.averageBlockSize && centerOfMass == o.centerOfMass &&
           momentOfInertia == o.momentOfInertia && processingPower == o.processingPower && crewLoad == o.crewLoad &&
           productionCapacity == o.productionCapacity && torpedoStorage == o.torpedoStorage &&
           academyCapacity == o.academyCapacity && cloningCapacity == o.cloningCapacity &&
           mapsEqual(blockCounts, o.blockCounts) && mapsEqual(blockVolumes, o.blockVolumes) &&
           mapsEqual(energyDrains, o.energyDrains);
}

int32_t BlockStatistics::getBlockNumber(int32_t blockType) const
{
    return lookup(blockCounts, blockType);
}

double BlockStatistics::getBlockVolume(int32_t blockType) const
{
    return lookup(blockVolumes, blockType);
}

double BlockStatistics::getBlockEnergyDrain(int32_t blockType) const
{
    return lookup(energyDrains, blockType);
}

double BlockStatistics::getTotalEnergyDrain() const
{
    double total = 0.0;
    for (const auto& [type, drain] : energyDrains)
        total += drain;
    return total;
}
