#pragma once

// Registers the ship system component classes (control unit, thrusters,
// gyros, engine, transporter), after the entity core's, with the current
// component registry. Each program's start-up and each test program call it
// before making entities; calling it again changes nothing.
void registerShipSystemComponents();
