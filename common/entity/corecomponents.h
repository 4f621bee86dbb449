#pragma once

// Registers the component classes of the entity core with the current
// component registry (their shared creators and lists). Each program's
// start-up and each test program call it before making entities; calling it
// again changes nothing.
void registerEntityCoreComponents();
