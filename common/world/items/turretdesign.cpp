#include "common/world/items/turretdesign.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/work/format.h"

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

// A part plan's table; the part's table type is 1 base, 2 body, 3 barrel.
std::string partTableName(const std::string& prefix, int partType, int index, const char* table)
{
    return ut::format("%s_%i_%i_%s", prefix, partType, index, table);
}

void turnOlderCoaxialMuzzles(std::vector<glm::vec3>& muzzles, bool coaxial, int major, int minor, int patch)
{
    // Older coaxial designs kept their muzzles in a frame turned about +X.
    if (coaxial && std::make_tuple(major, minor, patch) < std::make_tuple(2, 0, 0))
        for (glm::vec3& muzzle : muzzles)
            muzzle = glm::vec3(muzzle.x, -muzzle.z, muzzle.y);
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
    turnOlderCoaxialMuzzles(muzzlePositions, coaxial, major, minor, patch);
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

void TurretDesign::toDataBase(const std::string& prefix, DataBase& database) const
{
    DataTable& parts = *database.createTable(prefix + "_turret_design_parts");
    const Part* ordered[] = {&base, &body, &barrel};
    for (int type = 1; type <= 3; ++type)
    {
        const Part& part = *ordered[type - 1];
        DataRow row = parts.newRow();
        row.set<int>("type", type);
        row.set<int>("index", 0);
        row.set<int>("amount", 1);
        row.set<glm::vec3>("position", part.position);
        DataTable& blocks = *database.createTable(partTableName(prefix, type, 0, "blocks"), BaseColumn::Int32);
        DataTable& meta = *database.createTable(partTableName(prefix, type, 0, "plan_meta"));
        part.plan->toDataTable(blocks, meta);
    }

    DataTable& muzzles = *database.createTable(prefix + "_turret_design_muzzle_positions");
    for (const glm::vec3& muzzle : muzzlePositions)
        muzzles.newRow().set<glm::vec3>("position", muzzle);

    DataRow meta = database.createTable(prefix + "_turret_design_meta")->newRow();
    meta.set<float>("size", size);
    meta.set<bool>("coaxial", coaxial);
    meta.set<Color>("shot_color", shotColor);
    meta.set<int>("version_major", 2);
    meta.set<int>("version_minor", 0);
    meta.set<int>("version_patch", 0);
}

void TurretDesign::fromDataBase(const std::string& prefix, DataBase& database)
{
    base = Part();
    body = Part();
    barrel = Part();
    size = 0.5f;
    coaxial = false;
    shotColor = Color(0u);
    muzzlePositions.clear();

    if (DataTable* parts = database.findTable(prefix + "_turret_design_parts"))
    {
        for (DataRow row : *parts)
        {
            const int type = row.get<int>("type", 0);
            const int index = row.get<int>("index", 0);
            row.get<int>("amount", 0);
            Part part;
            part.position = row.get<glm::vec3>("position", glm::vec3(0.0f));
            DataTable* blocks = database.findTable(partTableName(prefix, type, index, "blocks"));
            DataTable* meta = database.findTable(partTableName(prefix, type, index, "plan_meta"));
            if (blocks && meta)
                part.plan->fromDataTable(*blocks, *meta);
            if (type == 1)
                base = std::move(part);
            else if (type == 2)
                body = std::move(part);
            else if (type == 3)
                barrel = std::move(part);
        }
    }

    if (DataTable* muzzles = database.findTable(prefix + "_turret_design_muzzle_positions"))
        for (DataRow row : *muzzles)
            muzzlePositions.push_back(row.get<glm::vec3>("position", glm::vec3(0.0f)));

    int major = 0;
    int minor = 0;
    int patch = 0;
    if (DataTable* meta = database.findTable(prefix + "_turret_design_meta"))
    {
        DataRow row(meta, 0);
        size = row.get<float>("size", 0.5f);
        coaxial = row.get<bool>("coaxial", false);
        shotColor = row.get<Color>("shot_color", Color(0u));
        major = row.get<int>("version_major", 0);
        minor = row.get<int>("version_minor", 0);
        patch = row.get<int>("version_patch", 0);
    }
    turnOlderCoaxialMuzzles(muzzlePositions, coaxial, major, minor, patch);
}
