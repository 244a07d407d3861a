// Chooses the host from the environment: TESMAR_HOST ("sdl", the default, or "headless", in any case) and,
// for the headless host, TESMAR_SCRIPT (the script file; none means the default desktop and no input).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"

namespace host {
namespace {

std::unique_ptr<Host> CreateHeadlessHostFromScript() {
    const char* script = std::getenv("TESMAR_SCRIPT");
    if (script == nullptr || *script == '\0') {
        return std::make_unique<HeadlessHost>();
    }
    std::string error;
    std::optional<HeadlessConfig> config = LoadHeadlessScript(script, error);
    if (!config) {
        // A run with a broken script would test something else than asked: stop before it starts.
        std::fprintf(stderr, "tesmar: TESMAR_SCRIPT: %s\n", error.c_str());
        std::exit(2);
    }
    return std::make_unique<HeadlessHost>(std::move(*config));
}

// Host names are matched without regard to case: TESMAR_HOST=Headless is what was meant.
std::string LowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

std::unique_ptr<Host> CreateHostFromEnvironment() {
    const char* chosen = std::getenv("TESMAR_HOST");
    const std::string name = LowerCase(chosen != nullptr ? chosen : "sdl");
    if (name == "headless") {
        return CreateHeadlessHostFromScript();
    }
    if (name != "sdl" && !name.empty()) {
        std::fprintf(stderr, "tesmar: TESMAR_HOST=%s is not a host (sdl or headless); using sdl\n",
                     name.c_str());
    }
    if (std::unique_ptr<Host> sdlHost = CreateSdlHost()) {
        return sdlHost;
    }
    std::fprintf(stderr, "tesmar: running on the headless host instead\n");
    return std::make_unique<HeadlessHost>();
}

}  // namespace host
