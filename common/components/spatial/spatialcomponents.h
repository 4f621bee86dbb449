#pragma once

// Registers the spatial and physics component classes, after the entity
// core's, with the current component registry. Each program's start-up and
// each test program call it before making entities; calling it again changes
// nothing.
void registerSpatialComponents();
