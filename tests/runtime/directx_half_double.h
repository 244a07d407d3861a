// A recording stand-in for the DirectX start-up, presentation, drawing, music and screenshot calls
// that the runtime makes, so that the runtime's own paths (entry, loop, Initialize, window, input,
// errors) run end to end on the headless host. It is linked into the runtime tests only while the
// engine does not define those calls itself.
#pragma once

#include <string>
#include <vector>

namespace directx_double {

struct Record {
    std::vector<std::string> calls;  // "InitDirectX", "Present", "ClearScreen", "Backdrop 64..128", ...
    std::vector<std::string> texts;  // what DrawPlainText and DrawOutlinedText were given
    int presents = 0;
    int fullScreenToggles = 0;
};

extern Record record;

int Count(const std::string& call);

}  // namespace directx_double
