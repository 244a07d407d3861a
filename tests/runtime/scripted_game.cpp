// GameInit, GameRun and GameDraw for the whole-run tests, forwarding to the slots of scripted_game.h.
#include "scripted_game.h"

#include "engine/runtime/windx.h"

namespace scripted_game {

std::function<void()> init;
std::function<void()> run;
std::function<void()> draw;

namespace {

void Call(const std::function<void()>& slot) {
    if (slot) {
        slot();
    }
}

}  // namespace
}  // namespace scripted_game

void GameInit() {
    scripted_game::Call(scripted_game::init);
}
void GameRun() {
    scripted_game::Call(scripted_game::run);
}
void GameDraw() {
    scripted_game::Call(scripted_game::draw);
}
