#include "client/ui/damagetexts.h"

#include "common/util/localization.h"

#include <ostream>

std::string toText(DamageType type)
{
    // The comment in each key tells translators which "None" or "Energy" is meant.
    switch (type)
    {
    case DamageType::None:
        return "None /* Damage Type */"_t;
    case DamageType::Physical:
        return "Physical /* Damage Type */"_t;
    case DamageType::Energy:
        return "Energy /* Damage Type */"_t;
    case DamageType::AntiMatter:
        return "Anti Matter /* Damage Type */"_t;
    case DamageType::Electric:
        return "Electric /* Damage Type */"_t;
    case DamageType::Plasma:
        return "Plasma /* Damage Type */"_t;
    case DamageType::Fragments:
        return "Fragments /* Damage Type */"_t;
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, DamageType type)
{
    return out << toText(type);
}

std::string toText(DamageSource source)
{
    switch (source)
    {
    case DamageSource::Invalid:
        return "Invalid";
    case DamageSource::Weaponry:
        return "Weaponry";
    case DamageSource::Collision:
        return "Collision";
    case DamageSource::Decay:
        return "Decay";
    case DamageSource::Arbitrary:
        return "Arbitrary";
    case DamageSource::Torpedo:
        return "Torpedo";
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, DamageSource source)
{
    return out << toText(source);
}
