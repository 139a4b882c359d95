#pragma once
// The engine's vector and matrix types: single precision, column-major like glLoadMatrixf expects.
#include <glm/glm.hpp>

using vector3f = glm::vec3;
using matrix44f = glm::mat4;
using matrix33f = glm::mat3;
