// Loading, saving and selecting the numbered map files.
#include "map_files.h"

#include <cstdio>
#include <memory>

#include "engine/runtime/windx.h"
#include "engine/support/file.h"
#include "platform/crt/crt.h"

int32_t tileTexture[MaxMapSide][MaxMapSide];
int32_t tileBrightness[MaxMapSide][MaxMapSide];
int32_t mapWidth;
int32_t mapHeight;
int32_t currentMap;
float playerX;
float playerY;
int32_t mapLoaded;

namespace {

void ShowFileError(const char* format, const char* name) {
    char text[96];
    std::snprintf(text, sizeof text, format, name);
    Tesmar.ErrorBox(text);
}

bool ReadMapFile(const char* name, MapCells& map) {
    FILE* stream = crt::fopen(name, "r");
    if (stream == nullptr) {
        return false;
    }
    const bool whole = ReadMapStream(stream, map);
    std::fclose(stream);
    return whole;
}

void TakeMap(const MapCells& map) {
    mapWidth = map.width;
    mapHeight = map.height;
    for (int row = 0; row < MaxMapSide; ++row) {
        for (int column = 0; column < MaxMapSide; ++column) {
            tileTexture[row][column] = map.texture[row][column];
            tileBrightness[row][column] = map.brightness[row][column];
        }
    }
}

void CopyCurrentMap(MapCells& map) {
    map.width = mapWidth;
    map.height = mapHeight;
    for (int row = 0; row < MaxMapSide; ++row) {
        for (int column = 0; column < MaxMapSide; ++column) {
            map.texture[row][column] = tileTexture[row][column];
            map.brightness[row][column] = tileBrightness[row][column];
        }
    }
}

// The first number from 0 whose map file does not exist, or -1 when all up to the highest do.
int FirstFreeMapNumber() {
    char name[MapNameCapacity];
    for (int number = 0; number <= HighestMapNumber; ++number) {
        MakeMapName(number, name);
        if (!File::Exists(name)) {
            return number;
        }
    }
    return -1;
}

// Writes the current map to `temporaryName` and reports whether every byte reached the file.
bool WriteWholeMap(const char* temporaryName) {
    File file;
    if (file.Open(temporaryName, FILE_SEQUENTIAL | FILE_WRITE | FILE_AUTOCREATE) != FILE_STATUS_OK) {
        return false;
    }
    auto map = std::make_unique<MapCells>();
    CopyCurrentMap(*map);
    const bool written =
        WriteMapText(*map, [&file](const char* piece) { return file.WriteString(piece) == FILE_STATUS_OK; });
    return file.CloseChecked() == FILE_STATUS_OK && written;
}

// The selectable numbers form a ring from LowestMapNumber to HighestMapNumber.
int NextMapNumber(int number, int step) {
    number += step;
    if (number > HighestMapNumber) {
        return LowestMapNumber;
    }
    if (number < LowestMapNumber) {
        return HighestMapNumber;
    }
    return number;
}

void SelectNeighbouringMap(int step) {
    constexpr int Tries = HighestMapNumber - LowestMapNumber;  // every number of the ring but the start
    char name[MapNameCapacity];
    int number = currentMap;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        number = NextMapNumber(number, step);
        MakeMapName(number, name);
        if (File::Exists(name)) {
            currentMap = number;
            return;
        }
    }
}

}  // namespace

void MakeMapName(int number, char* name) {
    std::snprintf(name, MapNameCapacity, "Maps\\map%d.txt", number);
}

bool LoadMap(int number) {
    char name[MapNameCapacity];
    MakeMapName(number, name);
    auto scratch = std::make_unique<MapCells>();
    if (!ReadMapFile(name, *scratch)) {
        ShowFileError("Failed to load map: %s", name);
        return false;
    }
    TakeMap(*scratch);
    currentMap = number;
    return true;
}

bool SaveMap() {
    const int number = FirstFreeMapNumber();
    char name[MapNameCapacity];
    MakeMapName(number < 0 ? HighestMapNumber : number, name);
    if (number < 0) {
        ShowFileError("Failed to save map: %s", name);
        return false;
    }
    char question[96];
    std::snprintf(question, sizeof question, "Save this map to \"%s\"?", name);
    if (Tesmar.QueryBox(question, false, 1) != 1) {
        return false;
    }
    // Written whole under a name of its own first, so that no half map ever carries a map name; the
    // rename refuses to replace a file that appeared under the map name meanwhile.
    char temporaryName[MapNameCapacity];
    std::snprintf(temporaryName, sizeof temporaryName, "Maps\\map%d.tmp", number);
    if (!WriteWholeMap(temporaryName) || crt::rename(temporaryName, name) != 0) {
        File::Delete(temporaryName);
        ShowFileError("Failed to save map: %s", name);
        return false;
    }
    return true;
}

void SelectMapInput() {
    const bool left = Tesmar.IsKeyPressedNow(DIK_LEFT);
    if (left || Tesmar.IsKeyPressedNow(DIK_RIGHT)) {
        SelectNeighbouringMap(left ? -1 : 1);
    }
    if (Tesmar.IsKeyPressedNow(DIK_RETURN) || Tesmar.IsKeyPressedNow(DIK_SPACE)) {
        if (LoadMap(currentMap)) {
            playerX = static_cast<float>(mapWidth) / 2;
            playerY = static_cast<float>(mapHeight) / 2;
            mapLoaded = 1;
        }
    }
}
