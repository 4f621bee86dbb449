#pragma once

class Entity;

// Whether the server takes a movement update (position or velocity) that a
// client sent for a craft: only from the player in the craft's pilot seat
// (the first seat of its control unit), and only while the game lets clients
// move their crafts themselves (the scene's game context reports safe player
// input off). Without a scene, a game context or a control unit nothing is
// taken.
bool acceptsPilotMovement(const Entity& craft, int playerIndex);
