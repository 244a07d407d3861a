// A recording stand-in for the service that the runtime calls but another part of the engine owns
// and has not built yet: the screenshot. It is linked into the tests and programs of the DirectX
// half.
#pragma once

#include <string>
#include <vector>

namespace unbuilt {

struct Record {
    std::vector<std::string> calls;  // "TakeScreenshot"
};

extern Record record;

int Count(const std::string& call);

}  // namespace unbuilt
