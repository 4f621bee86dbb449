-- An upgrade whose energy need follows only from its rarity: the need never
-- changes while it is installed, so the ship system asks for it once.
FixedEnergyRequirement = true

local grade = 0

function initialize(seed, rarity, permanent)
    grade = rarity.value
end

function getEnergy(seed, rarity, permanent)
    return (rarity.value + 2) * 1000000
end
