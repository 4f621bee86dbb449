#pragma once

#include "common/components/combat/damagesource.h"
#include "common/components/combat/damagetype.h"

#include <iosfwd>
#include <string>

// The shown texts of damage types and damage sources.

// The translated name of the type; empty for a value outside the enumeration.
std::string toText(DamageType type);
std::ostream& operator<<(std::ostream& out, DamageType type);

// The source's name, not translated; empty for a value outside the enumeration.
std::string toText(DamageSource source);
std::ostream& operator<<(std::ostream& out, DamageSource source);
