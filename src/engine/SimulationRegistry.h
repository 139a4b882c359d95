#pragma once
// Simulations created by class name, as the setting "SimulationClass" names them.
#include "engine/Simulation.h"

#include <functional>
#include <memory>
#include <string>

using SimulationFactory = std::function<std::shared_ptr<Simulation>()>;

void RegisterSimulationClass(const std::string& name, SimulationFactory factory);
// A new simulation of that class, or nothing when no class has that name.
std::shared_ptr<Simulation> CreateSimulationNamed(const std::string& name);
// For an application that needs its simulation: a settings file that is missing, unreadable or
// damaged, or that names a class nobody registered, is fatal and names the file. A whole file
// without the entry still configures no simulation.
void RequireConfiguredSimulation();
