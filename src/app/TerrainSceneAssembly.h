#pragma once
// The viewer's start-up wiring, run once when the simulation is created: the light and the terrain
// join the scene, the camera takes its axis order and start pose, the swap stops waiting for the
// vertical blank, the terrain is built for the first time, and an ATI card is warned about.
class TerrainSimulation;

void AssembleTerrainScene(TerrainSimulation& simulation);
