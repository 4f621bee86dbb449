-- An upgrade whose energy need depends on how it was installed; without
-- FixedEnergyRequirement the ship system asks for it on every update.
local installedPermanently = false

function initialize(seed, rarity, permanent)
    installedPermanently = permanent
end

function getEnergy(seed, rarity, permanent)
    local need = (rarity.value + 2) * 500000
    if permanent then
        need = need * 3 / 2
    end
    return need
end
