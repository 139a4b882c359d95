/*
 * Maps class names to factories, so that the settings file can choose the simulation at run time.
 * Registration has to precede both creation and the configuration check, since each looks only at
 * what the map holds then.
 */
#include "engine/SimulationRegistry.h"

#include "engine/FatalError.h"
#include "engine/Resources.h"

#include <map>

namespace {
std::map<std::string, SimulationFactory>& Registry() {
    // Built on first use, so registering from another file's static initialiser works in any
    // order.
    static std::map<std::string, SimulationFactory> registry;
    return registry;
}
} // namespace

void RegisterSimulationClass(const std::string& name, SimulationFactory factory) {
    // Registering a name again replaces its factory.
    Registry()[name] = std::move(factory);
}

std::shared_ptr<Simulation> CreateSimulationNamed(const std::string& name) {
    auto found = Registry().find(name);
    if (found == Registry().end()) {
        return nullptr;
    }
    return found->second();
}

void RequireConfiguredSimulation() {
    // Checked first because InfoSetting skips malformed lines, so damage could pass for a missing
    // entry.
    if (std::optional<std::string> fault = InfoSettingsFault()) {
        FatalError("Error: %s\n", fault->c_str());
    }
    std::optional<std::string> className = InfoSetting("SimulationClass");
    if (className && !Registry().contains(*className)) {
        FatalError("Error: the settings resource Info.settings names the simulation class \"%s\", which does "
                   "not exist\n",
                   className->c_str());
    }
}
