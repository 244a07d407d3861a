// The fountain's global state with its values before GameInit.
#include "samples/particles/fountain.h"

Camera camera;
ImageQ photonImage;
ImageQ alienImage;
ImageQ glowImage;
Particle particles[MaxParticles];
int32_t particleCount = 0;
FloorTile floorTiles[MaxFloorTiles];
int32_t tileCount = 0;
bool layers[LayerCount];
int32_t glowLevel = 0;
float spin = 100;
float distance = 100;
float zoom = 2000;
float elevation = 15;
float azimuth = 0;
