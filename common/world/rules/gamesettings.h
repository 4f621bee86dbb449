#pragma once

#include <atomic>
#include <cstdint>

// The settings of the running galaxy as far as the shared model reads them.
// One instance serves the process; the program sets it up when a galaxy
// starts, and rules read it from any thread.
class GameSettings
{
public:
    // -3 (easiest) to 3 (hardest); values outside are clamped.
    int32_t getDifficulty() const { return difficulty.load(); }
    void setDifficulty(int32_t value);

    // Whether the crafts of a player who logged out become invincible
    // ("Game.LogoutInvincibility"), and after how many seconds offline
    // ("Game.LogoutInvincibilityDelay").
    bool getLogoutInvincibility() const { return logoutInvincibility.load(); }
    void setLogoutInvincibility(bool value) { logoutInvincibility.store(value); }
    uint64_t getLogoutInvincibilityDelay() const { return logoutInvincibilityDelay.load(); }
    void setLogoutInvincibilityDelay(uint64_t seconds) { logoutInvincibilityDelay.store(seconds); }

    // The active settings.
    static GameSettings& current();

private:
    std::atomic<int32_t> difficulty{0};
    std::atomic<bool> logoutInvincibility{true};
    std::atomic<uint64_t> logoutInvincibilityDelay{30};
};
