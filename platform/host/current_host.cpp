// Keeps the program's one host.
#include <memory>
#include <utility>

#include "platform/host/host.h"

namespace host {
namespace {

// Deliberately never destroyed: game globals are destroyed after main returns and may still
// reach the platform layer, which must find its host alive then. Made on first use, because game
// globals may reach the layer from their constructors, before this file's globals are made.
std::unique_ptr<Host>& Slot() {
    static auto* slot = new std::unique_ptr<Host>();
    return *slot;
}

}  // namespace

Host& CurrentHost() {
    if (!Slot()) {
        Slot() = CreateHostFromEnvironment();
    }
    return *Slot();
}

void InstallHost(std::unique_ptr<Host> host) {
    Slot() = std::move(host);
}

}  // namespace host
