// A recording stand-in for the services that the DirectX half calls but other parts of the engine
// own and have not built yet: the screen clear and the message backdrop of the drawing layer, the
// capability tests, music and the screenshot. It is linked only into the tests of the DirectX half.
#pragma once

#include <string>
#include <vector>

namespace unbuilt {

struct Record {
    std::vector<std::string> calls;  // "ClearScreen", "TestCapabilities", "Backdrop", ...
};

extern Record record;

int Count(const std::string& call);

}  // namespace unbuilt
