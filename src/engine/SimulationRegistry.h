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
