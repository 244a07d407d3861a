// A small engine program for the debug log's lifecycle tests: it stands for a game with one global
// object and does, in main, what the mode named on its command line says. The tests run it in an
// empty working directory and read "debug.txt" after it has ended.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "engine/support/debug_log.h"

namespace {

// A game's global: constructed before the log and destroyed after it, so what it logs on its way out
// is dropped.
struct GameGlobal {
    bool logExistedAtConstruction;
    GameGlobal() : logExistedAtConstruction(std::filesystem::exists("debug.txt")) {}
    ~GameGlobal() { DebugOutput.WriteLine("GameGlobal: destroyed after the log"); }
};

GameGlobal gameGlobal;

std::string ReadLog() {
    std::ifstream in("debug.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "order") {
        std::printf("log existed when the game global was built: %s\n",
                    gameGlobal.logExistedAtConstruction ? "yes" : "no");
    } else if (mode == "header") {
        std::printf("[%s]\n", ReadLog().c_str());
    } else if (mode == "write") {
        DebugOutput.WriteLine("abc");
        DebugOutput.Write("x", "y");
    } else if (mode == "initialize") {
        DebugOutput.Open("debug.txt");
        DebugOutput.WriteLine("WindowsDX: Initialization started.");
    } else if (mode == "reopen") {
        DebugOutput.Open("debug.txt");
    } else if (mode == "write-then-reopen") {
        DebugOutput.Write("gone", "\n");
        DebugOutput.Open("debug.txt");
    } else if (mode == "other-path") {
        DebugOutput.Open("other.txt");
    } else if (mode != "silent") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::printf("main ended\n");
    return 0;
}
