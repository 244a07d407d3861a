// The game callbacks of a whole-run test: each calls the function the test puts in its slot, or
// does nothing while the slot is empty.
#pragma once

#include <functional>

namespace scripted_game {

extern std::function<void()> init;
extern std::function<void()> run;
extern std::function<void()> draw;

}  // namespace scripted_game
