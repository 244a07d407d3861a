// Lets the platform tests link before a build carries the real hosts: the hosts' own definition
// of CreateHostFromEnvironment takes the place of this weak one wherever it is linked in. The
// tests install their host first, so this is reached only by a test that forgot to.
#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"

namespace host {

__attribute__((weak)) std::unique_ptr<Host> CreateHostFromEnvironment() {
    std::fprintf(stderr, "test: no host is linked in; install one with host::InstallHost first\n");
    std::abort();
}

}  // namespace host
