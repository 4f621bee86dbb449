#include "common/entity/plan/block.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blocktyperegistry.h"

#include <boost/property_tree/ptree.hpp>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace
{

// The shape kind a block of this shape code gets; false for codes above 9.
bool shapeKindOf(int32_t shapeCode, BlockShape& kind)
{
    static const BlockShape kinds[10] = {
        BlockShape::Default,     BlockShape::OrientedBox, BlockShape::OrientedBox,    BlockShape::Edge,
        BlockShape::Corner,      BlockShape::InnerCorner, BlockShape::OuterCorner,    BlockShape::TwistedCorner1,
        BlockShape::TwistedCorner2, BlockShape::FlatCorner,
    };
    if (shapeCode < 0 || shapeCode > 9)
        return false;
    kind = kinds[shapeCode];
    return true;
}

bool isValidDirection(CartesianDirection direction)
{
    return direction.type >= CartesianDirection::NegX && direction.type <= CartesianDirection::PosZ;
}

// Look and up as read, or +Z and +Y when they are out of range or on one axis.
void setReadOrientation(ShapedBox& box, CartesianDirection look, CartesianDirection up)
{
    if (!isValidDirection(look) || !isValidDirection(up) || look.isParallel(up))
    {
        look = CartesianDirection::PosZ;
        up = CartesianDirection::PosY;
    }
    box.look = look;
    box.up = up;
}

void orderAxes(Box& box)
{
    const glm::vec3 lower = glm::min(box.lower, box.upper);
    const glm::vec3 upper = glm::max(box.lower, box.upper);
    box.lower = lower;
    box.upper = upper;
}

void checkFinite(const Box& box)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.lower[i]) || !std::isfinite(box.upper[i]))
            throw std::runtime_error("block has a non-finite coordinate");
}

std::string floatText(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << value;
    return text.str();
}

std::string colorText(const Color& color)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(color.toInt()));
    return text;
}

Color colorFromText(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    unsigned long value = 0;
    in >> std::hex >> value;
    if (in.fail())
        return Color(0u);
    return Color(static_cast<uint32_t>(value));
}

// A corner coordinate: the short attribute (which must parse), else the long
// one (0 when it does not parse), else 0.
float readCoordinate(const boost::property_tree::ptree& node, const char* shortName, const char* longName)
{
    const std::string shortPath = std::string("<xmlattr>.") + shortName;
    if (node.get_child_optional(shortPath))
        return node.get<float>(shortPath);
    return node.get_optional<float>(std::string("<xmlattr>.") + longName).value_or(0.0f);
}

} // namespace

namespace Block
{

Block::Block() : Block(0)
{
}

Block::Block(int32_t blockType) : blockType(blockType)
{
    updateShapeKind();
}

const BlockTypeInfo& Block::getBlockType() const
{
    return ::getBlockType(blockType);
}

void Block::setBlockType(int32_t type)
{
    blockType = type;
    updateShapeKind();
}

void Block::updateShapeKind()
{
    shapeKindOf(getBlockType().shape, box.kind);
}

void Block::setBox(const Box& value)
{
    box.lower = value.lower;
    box.upper = value.upper;
    orderAxes(box);
}

void Block::setBox(const glm::vec3& lower, const glm::vec3& upper)
{
    setBox(Box::fromCorners(lower, upper));
}

void Block::setCenter(const glm::vec3& center)
{
    box.setCenter(center);
}

void Block::setSize(const glm::vec3& size)
{
    box.setSize(glm::abs(size));
}

void Block::setOrientation(const Matrix& orientation)
{
    box.setOrientation(orientation);
}

void Block::setOrientation(CartesianDirection look, CartesianDirection up)
{
    box.setOrientation(look, up);
}

Matrix Block::getOrientation() const
{
    return box.getOrientation();
}

bool Block::isSeeThrough() const
{
    const int32_t t = blockType;
    return t == 9 || (t >= 170 && t <= 177) || (t >= 190 && t <= 194) || t == 199 || t == 200 || t == 203;
}

bool Block::hasFiniteGeometry() const
{
    const glm::vec3 size = box.size();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.lower[i]) || !std::isfinite(box.upper[i]) || !std::isfinite(size[i]))
            return false;
    return std::isfinite(box.volume()) && std::isfinite(getVolume());
}

double Block::getVolume() const
{
    return static_cast<float>(double(box.volume()) * getBlockType().volumeFactor);
}

double Block::getMass() const
{
    return getVolume() * getBlockType().density * material.density();
}

double Block::getDurability() const
{
    return getVolume() * getBlockType().durabilityFactor * material.costFactor();
}

double Block::getCostBase() const
{
    const BlockTypeInfo& info = getBlockType();
    double base = 0.0;
    if (info.costVolumeWeight != 0.0)
        base += double(box.volume()) * info.costVolumeWeight;
    if (info.costSurfaceWeight != 0.0)
        base += double(box.surfaceArea()) * info.costSurfaceWeight;
    return base * info.costFactor * material.costFactor();
}

double Block::getResourceAmount() const
{
    const double amount = getCostBase() * getBlockType().resourceFactor / material.costFactor();
    return amount <= 1.0 ? 1.0 : std::ceil(amount);
}

std::vector<double> Block::getResourceCost() const
{
    std::vector<double> cost(Material::count, 0.0);
    cost[material.value()] = getResourceAmount();
    return cost;
}

double Block::getMoney() const
{
    const BlockTypeInfo& info = getBlockType();
    return std::ceil(getCostBase() * info.moneyFactor * material.valueFactor() / material.costFactor() +
                     getVolume() * info.moneyPerVolume);
}

BlockStatistics Block::getStatistics() const
{
    const BlockTypeInfo& info = getBlockType();
    const double c = getVolume();
    const int32_t t = blockType;
    const glm::vec3 size = box.size();
    const double dx = size.x, dy = size.y, dz = size.z;
    const double ef = material.efficiencyFactor();
    const double st = material.costFactor();
    const double rs = material.relativeCostFactor(1.0);
    auto inner = [&](double margin) {
        return std::max(dx - margin, 0.0) * std::max(dy - margin, 0.0) * std::max(dz - margin, 0.0);
    };

    BlockStatistics s;
    s.blockCounts[t] = 1;
    s.blockVolumes[t] = c;
    s.volume = c;
    s.durability = getDurability();
    s.mass = getMass();
    s.processingPower = info.processingFactor * c;
    s.crewLoad = info.crewLoadFactor * c;
    s.money = getMoney();
    s.resources = getResourceCost();

    switch (t)
    {
    case 1:
    case 2:
        s.energyDrains[t] = c * 500'000.0;
        break;
    case 3: {
        const double thrust = c * 2'000'000.0;
        s.engineThrust = thrust;
        s.energyDrains[t] = thrust + thrust / ef;
        break;
    }
    case 5:
        s.cargoHold = 3.5 * inner(0.5);
        break;
    case 6:
        s.energyDrains[t] = c * 5'000'000.0;
        break;
    case 7: {
        const float thrust = static_cast<float>(c * 1'500'000.0);
        const float ax = size.y * size.z, ay = size.x * size.z, az = size.x * size.y;
        const float area = ax + ay + az;
        if (area != 0.0f)
            s.thrusterThrust = glm::vec3(ax / area * thrust, ay / area * thrust, az / area * thrust);
        s.energyDrains[t] = double(thrust) + double(thrust) / ef;
        break;
    }
    case 10:
        s.hangarSpace = 0.5 * inner(0.5);
        break;
    case 13: {
        const float thrust = static_cast<float>(c * 1'250'000.0);
        const glm::vec3 look = getOrientation().getLook();
        s.thrusterThrust = glm::abs(look) * thrust;
        s.energyDrains[t] = double(thrust) + double(thrust) / ef;
        break;
    }
    case 14: {
        const double torque = c * 3'000'000'000.0 * (1.0 + 2.5 * rs);
        s.gyroTorque = glm::dvec3(box.getLook().axisMask()) * torque;
        s.energyDrains[t] = torque / 1000.0 + (torque / 1000.0) / ef;
        break;
    }
    case 15: {
        const double dampening = c * 5'000'000.0 * (1.0 + rs);
        s.inertiaDampening = dampening;
        s.energyDrains[t] = 5.0 * dampening + 5.0 * dampening / ef;
        break;
    }
    case 17:
        s.energyDrains[t] = c * 5'000'000.0;
        s.productionCapacity = 4.0 * rs * c;
        break;
    case 19:
        s.torpedoStorage = 3.5 * 0.5 * inner(0.25);
        break;
    case 50:
        s.shieldDurability = 70.0 * c * st;
        s.energyDrains[t] = c * 75'000'000.0 * ef * 0.25;
        break;
    case 51:
        s.energyStorage = c * 75'000'000.0 * ef * 10.0;
        break;
    case 52:
        s.energyGeneration = c * 75'000'000.0 * ef;
        break;
    case 53:
        s.energyDrains[t] = c * 75'000'000.0 * 0.125;
        break;
    case 54:
        s.energyDrains[t] = c * 75'000'000.0 * 0.25;
        break;
    case 55:
        s.hyperspacePower = 15.625 * rs * c;
        s.energyDrains[t] = c * 75'000'000.0 / 3.0;
        break;
    case 57:
        s.academyCapacity = static_cast<float>(size.x * size.y * size.z * 1000.0f / 9500.0f);
        break;
    case 58:
        s.cloningCapacity = static_cast<float>(size.x * size.y * size.z * 1000.0f / 1900.0f);
        break;
    case 60: {
        const float surface = 2.0f * (size.z * size.y + size.z * size.x + size.y * size.x);
        s.energyGeneration = double(surface) * 100.0 * 10'000.0;
        break;
    }
    default:
        break;
    }
    return s;
}

std::pair<int32_t, int32_t> Block::getAppearanceKey() const
{
    return {getBlockType().appearance, material.value()};
}

void Block::serialize(IOutDataStream& out) const
{
    out << blockType << box << material << color;
}

void Block::deserialize(IInDataStream& in)
{
    Block read;
    ShapedBox readBox;
    in >> read.blockType >> readBox;
    in >> read.material >> read.color;

    checkFinite(readBox);
    read.box.lower = readBox.lower;
    read.box.upper = readBox.upper;
    orderAxes(read.box);
    const auto kind = static_cast<int32_t>(readBox.kind);
    if (kind >= 0 && kind <= 8)
        read.box.kind = readBox.kind;
    else
        read.updateShapeKind();
    setReadOrientation(read.box, readBox.look, readBox.up);
    if (!read.hasFiniteGeometry())
        throw std::runtime_error("block has a non-finite size or volume");
    *this = read;
}

void Block::toXml(boost::property_tree::ptree& node) const
{
    node.put("<xmlattr>.lx", floatText(box.lower.x));
    node.put("<xmlattr>.ly", floatText(box.lower.y));
    node.put("<xmlattr>.lz", floatText(box.lower.z));
    node.put("<xmlattr>.ux", floatText(box.upper.x));
    node.put("<xmlattr>.uy", floatText(box.upper.y));
    node.put("<xmlattr>.uz", floatText(box.upper.z));
    node.put("<xmlattr>.index", blockType);
    node.put("<xmlattr>.material", material.value());
    node.put("<xmlattr>.look", static_cast<int>(box.getLook().type));
    node.put("<xmlattr>.up", static_cast<int>(box.getUp().type));
    node.put("<xmlattr>.color", colorText(color));
}

void Block::fromXml(const boost::property_tree::ptree& node)
{
    Block read;
    read.box.lower = glm::vec3(readCoordinate(node, "lx", "lowerX"), readCoordinate(node, "ly", "lowerY"),
                               readCoordinate(node, "lz", "lowerZ"));
    read.box.upper = glm::vec3(readCoordinate(node, "ux", "upperX"), readCoordinate(node, "uy", "upperY"),
                               readCoordinate(node, "uz", "upperZ"));
    checkFinite(read.box);
    orderAxes(read.box);

    const int look = node.get_optional<int>("<xmlattr>.look").value_or(-1);
    const int up = node.get_optional<int>("<xmlattr>.up").value_or(-1);
    read.material = Material(node.get_optional<int>("<xmlattr>.material").value_or(0));

    if (auto text = node.get_optional<std::string>("<xmlattr>.color"))
        read.color = colorFromText(*text);
    else
        read.color = read.material.pastelColor();

    read.blockType = node.get_optional<int32_t>("<xmlattr>.index").value_or(1);
    read.updateShapeKind();
    setReadOrientation(read.box, CartesianDirection(static_cast<CartesianDirection::Type>(look)),
                       CartesianDirection(static_cast<CartesianDirection::Type>(up)));
    if (!read.hasFiniteGeometry())
        throw std::runtime_error("block has a non-finite size or volume");
    *this = read;
}

bool Block::operator==(const Block& other) const
{
    return blockType == other.blockType && box.lower == other.box.lower && box.upper == other.box.upper &&
           box.kind == other.box.kind && box.getLook() == other.box.getLook() && box.getUp() == other.box.getUp() &&
           material == other.material && color == other.color;
}

} // namespace Block
