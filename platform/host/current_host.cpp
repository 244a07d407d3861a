// Keeps the program's one host.
#include <memory>
#include <utility>

#include "platform/host/host.h"

namespace host {
namespace {

// Deliberately never destroyed: game globals are destroyed after main returns and may still
// reach the platform layer, which must find its host alive then.
std::unique_ptr<Host>* currentHost = new std::unique_ptr<Host>();

}  // namespace

Host& CurrentHost() {
    if (!*currentHost) {
        *currentHost = CreateHostFromEnvironment();
    }
    return **currentHost;
}

void InstallHost(std::unique_ptr<Host> host) {
    *currentHost = std::move(host);
}

}  // namespace host
