// The ship game's globals back at their start for a unit test: the engine's game size set to
// NavrelQ's 800 x 400 without starting it, every key up, the torpedo table empty and both ships
// level at rest with their players' keys.
#pragma once

#include <gtest/gtest.h>

#include "engine/runtime/windx.h"
#include "samples/ships/navrel.h"

class Navrel : public ::testing::Test {
  protected:
    static constexpr int Width = 800;
    static constexpr int Height = 400;

    void SetUp() override {
        Tesmar.gameWidth = Width;
        Tesmar.gameHeight = Height;
        for (uint8_t& key : Tesmar.rawKeys) {
            key = 0;
        }
        torpedoSystem.count = 0;
        Place(ship0, 0, Width / 3.0f, 0);
        Place(ship1, 1, Width * 2 / 3.0f, 180);
    }

    static void Place(Ship& ship, int player, float x, float angle) {
        ship.player = player;
        ship.angle = angle;
        ship.turnRate = 0;
        ship.x = x;
        ship.y = Height / 2.0f;
        ship.vx = 0;
        ship.vy = 0;
        ship.reload = 0;
        ship.bankFrame = LevelBankFrame;
        ship.aimX = 0;
        ship.aimY = 0;
    }

    static void Hold(int key, bool down = true) { Tesmar.rawKeys[key] = down ? 0x80 : 0; }
};
