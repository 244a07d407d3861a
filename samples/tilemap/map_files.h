// Tilwen's maps: the current map's globals, the numbered map files "Maps\map%d.txt" below the
// working directory, and the start menu's choice of which one to load.
//
// Maps are the player's work, so loading and saving never lose one: a file is read into a scratch
// map and taken only when all of it read, and a save writes a new file under a temporary name,
// checks every write and its close, and gives the file its map name only when it is whole, never
// over an existing file.
#pragma once

#include <cstdint>

#include "map_text.h"

// The numbers the menu can select, and the highest number a save takes.
inline constexpr int LowestMapNumber = -1;
inline constexpr int HighestMapNumber = 1000;

extern int32_t tileTexture[MaxMapSide][MaxMapSide];     // [row][column]: 0 to 3, or -1 for an empty cell
extern int32_t tileBrightness[MaxMapSide][MaxMapSide];  // [row][column]: 0 to 240 in steps of 16
extern int32_t mapWidth;
extern int32_t mapHeight;
extern int32_t currentMap;  // the menu's selected map number
extern float playerX;       // the character's position in cells: x is the column, y the row
extern float playerY;
extern int32_t mapLoaded;  // 0: the start menu; 1: a map is walked and edited

// "Maps\map<number>.txt" into `name` (at least MapNameCapacity characters).
inline constexpr int MapNameCapacity = 32;
void MakeMapName(int number, char* name);

// Reads map `number` into the globals and selects it. A file that does not open or does not read
// as a whole map shows "Failed to load map: <name>" and changes nothing.
bool LoadMap(int number);

// Asks, then writes the current map to the first map number whose file does not exist yet. False
// when the player says No, or, after "Failed to save map: <name>", when no number up to
// HighestMapNumber is free or the file cannot be written whole; the map in memory stays as it is.
bool SaveMap();

// The start menu's cycle: Left and Right select the previous or next existing map file, Enter or
// Space loads the selected one and starts walking in the middle of it.
void SelectMapInput();
