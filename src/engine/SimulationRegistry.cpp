#include "engine/SimulationRegistry.h"

#include <map>

namespace {
std::map<std::string, SimulationFactory>& Registry() {
    static std::map<std::string, SimulationFactory> registry;
    return registry;
}
} // namespace

void RegisterSimulationClass(const std::string& name, SimulationFactory factory) {
    Registry()[name] = std::move(factory);
}

std::shared_ptr<Simulation> CreateSimulationNamed(const std::string& name) {
    auto found = Registry().find(name);
    if (found == Registry().end()) {
        return nullptr;
    }
    return found->second();
}
