#pragma once

#include "common/util/math/color.h"
#include "common/util/math/shapedbox.h"
#include "common/util/xmlserializable.h"
#include "common/world/items/material.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>
#include <vector>

class BlockStatistics;
class IInDataStream;
class IOutDataStream;
struct BlockTypeInfo;

namespace Block
{

// One brick of a block plan: a shaped box in plan coordinates, a block type
// number, a material and a colour. A small value that owns nothing; the
// registry it reads is immutable, so blocks may be evaluated on any thread.
class Block : public XmlSerializable
{
public:
    // Type number 0 (which reads as Hull), empty box at the origin, Iron, opaque white.
    Block();
    explicit Block(int32_t blockType);

    // The type's registry entry; Hull's for an unknown number.
    const BlockTypeInfo& getBlockType() const;
    int32_t getBlockTypeNumber() const { return blockType; }
    // Sets the type number and takes the shape kind from the new type.
    void setBlockType(int32_t type);
    // Sets the shape kind from the type's shape code; a code above 9 keeps the kind.
    void updateShapeKind();

    const ShapedBox& getBox() const { return box; }
    // True when the corners, the size and the volume are all finite: a box
    // of finite corners can still be too large for its size or volume.
    bool hasFiniteGeometry() const;
    // Takes the corners of box (kind and directions stay); each axis is
    // ordered so that lower is not above upper.
    void setBox(const Box& box);
    void setBox(const glm::vec3& lower, const glm::vec3& upper);
    void setCenter(const glm::vec3& center);
    // Resizes the box around its centre; negative extents count as positive.
    void setSize(const glm::vec3& size);
    // Look and up from the matrix's look and up axes.
    void setOrientation(const Matrix& orientation);
    // Throws std::runtime_error "invalid axis configuration" (block unchanged)
    // when look and up lie on one axis.
    void setOrientation(CartesianDirection look, CartesianDirection up);
    // The identity for a plain box, else the look/up rotation.
    Matrix getOrientation() const;
    BlockShape getShapeKind() const { return box.kind; }

    const Material& getMaterial() const { return material; }
    void setMaterial(const Material& value) { material = value; }
    const Color& getColor() const { return color; }
    void setColor(const Color& value) { color = value; }

    // Framework, glass and holograms.
    bool isSeeThrough() const;

    // The counted volume: shape volume times the type's volume factor, in single precision.
    double getVolume() const;
    double getMass() const;
    // The durability of an undamaged block.
    double getDurability() const;
    double getCostBase() const;
    // The resource amount, at least 1, rounded up; the same for every material.
    double getResourceAmount() const;
    // Seven amounts indexed by material number, only the block's own not 0.
    std::vector<double> getResourceCost() const;
    // Credits, rounded up.
    double getMoney() const;
    // The record of this one block.
    BlockStatistics getStatistics() const;
    // (appearance, material): the key by which plan meshes group blocks.
    std::pair<int32_t, int32_t> getAppearanceKey() const;

    // 39 bytes: type, lower, upper, look, up, shape kind, material, colour.
    void serialize(IOutDataStream& out) const;
    // Reads the whole block before changing it: a failure leaves the block as
    // it was. A shape kind outside 0..8 is taken from the type, look and up
    // that are out of range or parallel become +Z and +Y, the corners are
    // ordered per axis, and a non-finite coordinate or a material byte outside
    // 0..6 is refused with an exception.
    void deserialize(IInDataStream& in);

    // The block's attributes on node.
    void toXml(boost::property_tree::ptree& node) const override;
    // Tolerant of missing attributes; throws boost's ptree_bad_data for an
    // unparsable short coordinate, std::runtime_error for a non-finite one and
    // std::invalid_argument for a material outside 0..6. The block changes
    // only when the read succeeds.
    void fromXml(const boost::property_tree::ptree& node) override;

    // Equal in type, box, shape, effective orientation (a plain box's stored
    // directions do not count), material and colour.
    bool operator==(const Block& other) const;
    bool operator!=(const Block& other) const { return !(*this == other); }

private:
    int32_t blockType = 0;
    ShapedBox box;
    Material material;
    Color color{0xFFFFFFFFu};
};

} // namespace Block

inline IOutDataStream& operator<<(IOutDataStream& out, const Block::Block& block)
{
    block.serialize(out);
    return out;
}

inline IInDataStream& operator>>(IInDataStream& in, Block::Block& block)
{
    block.deserialize(in);
    return in;
}
