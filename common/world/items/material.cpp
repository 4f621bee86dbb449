#include "common/world/items/material.h"

#include "common/data/datastream.h"
#include "common/util/localization.h"
#include "common/util/strings.h"
#include "common/util/work/format.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace
{

struct MaterialRow
{
    const char* name;
    float r, g, b;
    double density;
    double efficiency;
};

const MaterialRow rows[Material::count] = {
    {"Iron", 1.0f, 0.7f, 0.5f, 1.7, 1.0},        {"Titanium", 1.0f, 1.0f, 1.0f, 1.0, 1.1},
    {"Dezazez", 0.3f, 1.0f, 0.3f, 1.1, 1.25},    {"Ruzozir", 0.3f, 0.6f, 1.0f, 0.7, 1.45},
    {"Rereda", 1.0f, 1.0f, 0.3f, 0.9, 1.7},      {"Ruvizoz", 1.0f, 0.5f, 0.2f, 1.5, 2.0},
    {"Quelsar", 0.98f, 0.15f, 0.15f, 1.2, 2.35},
};

} // namespace

Material::Material(int index)
{
    if (!isValid(index))
        throw std::invalid_argument("Invalid material type: " + std::to_string(index));
    type = static_cast<MaterialType>(index);
}

Material::Material(MaterialType type) : Material(static_cast<int>(type))
{
}

bool Material::isAbove(const Material& other) const
{
    return value() >= other.value() + 1;
}

bool Material::isValid(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(count);
}

bool Material::isValid() const
{
    return isValid(value());
}

Material Material::highest()
{
    return Material(MaterialType::Quelsar);
}

const std::vector<Material>& Material::getMaterials()
{
    // Built once by the thread-safe initialisation of a local, so no caller sees it half filled.
    static const std::vector<Material> materials = [] {
        std::vector<Material> list;
        for (int i = 0; i < count; ++i)
            list.emplace_back(i);
        return list;
    }();
    return materials;
}

int Material::checkedIndex() const
{
    if (!isValid())
        throw std::runtime_error(ut::format("unknown material type %i", value()));
    return value();
}

std::string Material::name() const
{
    return ut::Localization::translate(rows[checkedIndex()].name);
}

Material Material::fromName(const std::string& name)
{
    const std::string wanted = ut::toLower(name);
    for (const Material& material : getMaterials())
        if (ut::toLower(material.name()) == wanted)
            return material;
    throw std::runtime_error("unknown material '" + name + "'");
}

Color Material::color() const
{
    const MaterialRow& row = rows[checkedIndex()];
    return Color(row.r, row.g, row.b);
}

Color Material::pastelColor() const
{
    const Color base = color();
    if (base.r == base.g && base.g == base.b)
        return base * 0.75f;
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    base.toHSV(hue, saturation, brightness);
    return ColorHSV(hue, 0.15f, 0.75f * brightness);
}

double Material::density() const
{
    return rows[checkedIndex()].density;
}

double Material::efficiencyFactor() const
{
    return rows[checkedIndex()].efficiency;
}

double Material::costFactor() const
{
    return static_cast<float>(std::pow(1.5, value()));
}

double Material::relativeCostFactor(double x) const
{
    return costFactor() / highest().costFactor() * x;
}

double Material::valueFactor() const
{
    return static_cast<float>(std::pow(static_cast<double>(1.35f), value() - 1));
}

std::ostream& operator<<(std::ostream& out, const Material& material)
{
    return out << material.name();
}

IOutDataStream& operator<<(IOutDataStream& out, const Material& material)
{
    return out << static_cast<unsigned char>(material.value() & 0xFF);
}

IInDataStream& operator>>(IInDataStream& in, Material& material)
{
    signed char byte = 0;
    in >> byte;
    material = Material(static_cast<int>(byte));
    return in;
}
