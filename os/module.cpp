#include "os/module.h"

#include <dlfcn.h>

#include "os/paths.h"

namespace orb {

void* moduleEntry(const std::string& file, const char* entry, const char* what,
                  std::string& error) {
    void* module = nullptr;
    // Why each place failed (the loader's reason names the file), so that a person can see every
    // place the module was looked for.
    std::string why;
    for (const std::string& path : modulePaths(file)) {
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        const char* reason = dlerror();
        why += (why.empty() ? "" : "; ") + (reason ? std::string(reason) : path);
    }
    if (!module) {
        error = std::string("cannot load the ") + what + " module: " + why;
        return nullptr;
    }
    void* found = dlsym(module, entry);
    if (!found) error = std::string("the ") + what + " module has no entry: " + dlerror();
    return found;
}

} // namespace orb
