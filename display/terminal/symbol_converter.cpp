/*
 * Looks up the text module's entry once and gives the caller ownership of each converter it makes.
 */
#include "display/terminal/symbol_converter.h"

#include "os/module.h"

namespace orb {

std::unique_ptr<SymbolConverter> newSymbolConverter(bool quadrants, std::string& error) {
    // Kept across calls because the lookup below runs only once: later failures repeat its
    // message.
    static std::string failed;
    static const auto make = reinterpret_cast<NewSymbolConverter>(
        moduleEntry("orb-text.so", "orbNewSymbolConverter", "text", failed));
    if (!make) {
        error = failed;
        return nullptr;
    }
    return std::unique_ptr<SymbolConverter>(make(quadrants));
}

} // namespace orb
