#include "common/world/rules/gamesettings.h"

#include <atomic>

namespace
{

std::atomic<std::shared_ptr<const GameSettings>>& published()
{
    static std::atomic<std::shared_ptr<const GameSettings>> settings{std::make_shared<const GameSettings>()};
    return settings;
}

} // namespace

std::shared_ptr<const GameSettings> GameSettings::current()
{
    return published().load();
}

void GameSettings::apply() const
{
    published().store(std::make_shared<const GameSettings>(*this));
}
