#include "common/world/rules/gamesettings.h"

#include <algorithm>

void GameSettings::setDifficulty(int32_t value)
{
    difficulty.store(std::clamp(value, -3, 3));
}

GameSettings& GameSettings::current()
{
    static GameSettings settings;
    return settings;
}
