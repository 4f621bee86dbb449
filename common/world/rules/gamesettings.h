#pragma once

#include <cstdint>
#include <memory>

// The rules of the running galaxy as far as the shared model reads them: a
// plain value. The program makes a set current with apply, and rules read the
// current set from any thread through current(), which hands out an
// immutable snapshot; applying publishes a new one atomically.
class GameSettings
{
public:
    // "Game.Difficulty": -3 (Beginner) to 3 (Insane), stored as given;
    // readers treat other values as 0 (Veteran).
    int32_t difficulty = 0;
    // "Game.LogoutInvincibility": the crafts of a player who logged out
    // become invincible, after "Game.LogoutInvincibilityDelay" seconds.
    bool logoutInvincibility = true;
    uint64_t logoutInvincibilityDelay = 30;
    // "Game.DevMode": development mode (debug scripts on entities).
    bool devMode = false;

    // The current settings; the defaults until a set is applied.
    static std::shared_ptr<const GameSettings> current();
    // Makes a copy of these settings the current ones.
    void apply() const;

    bool operator==(const GameSettings& other) const = default;
};
