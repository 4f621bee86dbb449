#pragma once

// Records the component classes of crews, cargo, loot and boarding (beside
// the crew itself, which the ship systems record) in the current registry.
// Registering again changes nothing.
void registerCrewComponents();
