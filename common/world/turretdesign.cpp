#include "common/world/turretdesign.h"

#include "common/data/datastream.h"
#include "common/entity/blockplan.h"
#include "common/util/format.h"

#include <boost/property_tree/ptree.hpp>

#include <stdexcept>
#include <tuple>
#include <utility>

namespace
{

using boost::property_tree::ptree;

constexpr uint64_t muzzlePositionBytes = 12;

glm::vec3 readVec(const ptree& node, const char* x, const char* y, const char* z)
{
    return glm::vec3(node.get<float>(std::string("<xmlattr>.") + x, 0.0f),
                     node.get<float>(std::string("<xmlattr>.") + y, 0.0f),
                     node.get<float>(std::string("<xmlattr>.") + z, 0.0f));
}

void writeVec(ptree& node, const char* x, const char* y, const char* z, const glm::vec3& value)
{
    node.put(std::string("<xmlattr>.") + x, value.x);
    node.put(std::string("<xmlattr>.") + y, value.y);
    node.put(std::string("<xmlattr>.") + z, value.z);
}

} // namespace

TurretDesign::Part::Part() : plan(std::make_unique<BlockPlan>())
{
}

TurretDesign::Part::Part(const Part& other)
    : Serializable(other), XmlSerializable(other), position(other.position),
      plan(std::make_unique<BlockPlan>(*other.plan))
{
}

TurretDesign::Part& TurretDesign::Part::operator=(const Part& other)
{
    position = other.position;
    *plan = *other.plan;
    return *this;
}

TurretDesign::Part::~Part() = default;

void TurretDesign::Part::toXml(ptree& node) const
{
    writeVec(node, "px", "py", "pz", position);
    plan->toXml(node.add_child("plan", ptree()));
}

void TurretDesign::Part::fromXml(const ptree& node)
{
    position = readVec(node, "px", "py", "pz");
    for (const auto& child : node)
        if (child.first == "plan")
            plan->fromXml(child.second);
}

void TurretDesign::Part::serialize(IOutDataStream& out) const
{
    plan->serialize(out);
    out << position;
}

void TurretDesign::Part::deserialize(IInDataStream& in)
{
    BlockPlan read;
    read.deserialize(in);
    glm::vec3 readPosition;
    in >> readPosition;
    *plan = std::move(read);
    position = readPosition;
}

TurretDesign::Part& TurretDesign::getPart(TurretPartType type)
{
    return const_cast<Part&>(std::as_const(*this).getPart(type));
}

const TurretDesign::Part& TurretDesign::getPart(TurretPartType type) const
{
    switch (type)
    {
    case TurretPartBase:
        return base;
    case TurretPartBody:
        return body;
    case TurretPartBarrel:
        return barrel;
    }
    throw std::runtime_error(ut::format("Invalid value %i in TurretPartType enum", int(type)));
}

bool TurretDesign::empty() const
{
    return base.plan->empty() && body.plan->empty() && barrel.plan->empty();
}

size_t TurretDesign::numBlocks() const
{
    return base.plan->numBlocks() + body.plan->numBlocks() + barrel.plan->numBlocks();
}

void TurretDesign::toXml(ptree& node) const
{
    base.toXml(node.add_child("base", ptree()));
    body.toXml(node.add_child("body", ptree()));
    barrel.toXml(node.add_child("barrel", ptree()));
    for (const glm::vec3& muzzle : muzzlePositions)
        writeVec(node.add_child("muzzlePosition", ptree()), "x", "y", "z", muzzle);
    node.put("<xmlattr>.size", size);
    node.put("<xmlattr>.coaxial", coaxial);
    node.put("<xmlattr>.shot_color", int32_t(shotColor.toInt()));
    ptree& version = node.add_child("version", ptree());
    version.put("<xmlattr>.major", 2);
    version.put("<xmlattr>.minor", 0);
    version.put("<xmlattr>.patch", 0);
}

void TurretDesign::fromXml(const ptree& node)
{
    base = Part();
    body = Part();
    barrel = Part();
    muzzlePositions.clear();
    size = node.get<float>("<xmlattr>.size", 0.5f);
    coaxial = node.get<bool>("<xmlattr>.coaxial", false);
    shotColor = Color(uint32_t(node.get<int32_t>("<xmlattr>.shot_color", 0)));
    const int major = node.get<int>("version.<xmlattr>.major", 0);
    const int minor = node.get<int>("version.<xmlattr>.minor", 0);
    const int patch = node.get<int>("version.<xmlattr>.patch", 0);
    for (const auto& child : node)
    {
        if (child.first == "muzzlePosition")
            muzzlePositions.push_back(readVec(child.second, "x", "y", "z"));
        else if (child.first == "base")
            base.fromXml(child.second);
        else if (child.first == "body")
            body.fromXml(child.second);
        else if (child.first == "barrel")
            barrel.fromXml(child.second);
    }
    // Older coaxial designs kept their muzzles in a frame turned about +X.
    if (coaxial && std::make_tuple(major, minor, patch) < std::make_tuple(2, 0, 0))
        for (glm::vec3& muzzle : muzzlePositions)
            muzzle = glm::vec3(muzzle.x, -muzzle.z, muzzle.y);
}

void TurretDesign::serialize(IOutDataStream& out) const
{
    base.serialize(out);
    body.serialize(out);
    barrel.serialize(out);
    out << uint32_t(muzzlePositions.size());
    for (const glm::vec3& muzzle : muzzlePositions)
        out << muzzle;
    out << size << coaxial << shotColor.toInt();
}

void TurretDesign::deserialize(IInDataStream& in)
{
    TurretDesign read;
    read.base.deserialize(in);
    read.body.deserialize(in);
    read.barrel.deserialize(in);
    uint32_t count = 0;
    in >> count;
    in.requireRemaining(uint64_t(count) * muzzlePositionBytes);
    read.muzzlePositions.resize(count);
    for (glm::vec3& muzzle : read.muzzlePositions)
        in >> muzzle;
    uint32_t color = 0;
    in >> read.size >> read.coaxial >> color;
    read.shotColor = Color(color);
    *this = std::move(read);
}
