#pragma once

#include "common/util/math/color.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class IInDataStream;
class IOutDataStream;

// The seven block materials, from the cheapest to the most valuable.
enum class MaterialType : std::int32_t
{
    Iron = 0,
    Titanium = 1,
    Dezazez = 2,
    Ruzozir = 3,
    Rereda = 4,
    Ruvizoz = 5,
    Quelsar = 6,
};

// One of the seven block materials: the index into every per-material list and
// the key of the material's name, colours and factors. A small value, copied freely.
class Material
{
public:
    static constexpr int count = 7;

    // Iron.
    Material() = default;
    // Throws std::invalid_argument "Invalid material type: <index>" outside 0..6.
    explicit Material(int index);
    Material(MaterialType type);

    int value() const { return static_cast<int>(type); }
    MaterialType getType() const { return type; }

    bool operator==(const Material& other) const { return value() == other.value(); }
    bool operator!=(const Material& other) const { return value() != other.value(); }
    bool operator<(const Material& other) const { return value() < other.value(); }
    bool operator>(const Material& other) const { return value() > other.value(); }
    bool operator<=(const Material& other) const { return value() <= other.value(); }
    bool operator>=(const Material& other) const { return value() >= other.value(); }

    // True when this material is at least one step above other.
    bool isAbove(const Material& other) const;
    static bool isValid(int index);
    bool isValid() const;
    static Material highest();
    // The seven materials in index order; built once, safe to call from any thread.
    static const std::vector<Material>& getMaterials();

    // The translated name in the active language.
    std::string name() const;
    // The material whose translated name equals name, ignoring ASCII case;
    // std::runtime_error "unknown material '<name>'" when none does.
    static Material fromName(const std::string& name);

    Color color() const;
    // The desaturated colour that blocks without a colour of their own get.
    Color pastelColor() const;
    double density() const;
    double efficiencyFactor() const;
    // 1.5 to the power of the index.
    double costFactor() const;
    // costFactor() relative to the highest material's, times x.
    double relativeCostFactor(double x) const;
    // 1.35 to the power of (index - 1).
    double valueFactor() const;

private:
    // Throws std::runtime_error "unknown material type <index>" for a stored
    // index outside 0..6 and returns the index otherwise.
    int checkedIndex() const;

    MaterialType type = MaterialType::Iron;
};

// The translated name of a material, as a function object.
struct MaterialName
{
    std::string operator()(const Material& material) const { return material.name(); }
};

std::ostream& operator<<(std::ostream& out, const Material& material);

// One byte; read as a signed byte through the validating constructor, so a
// byte outside 0..6 throws std::invalid_argument (0xFF reports -1).
IOutDataStream& operator<<(IOutDataStream& out, const Material& material);
IInDataStream& operator>>(IInDataStream& in, Material& material);
