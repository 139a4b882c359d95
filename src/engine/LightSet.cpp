#include "engine/LightSet.h"

#include "engine/Light.h"

#include <utility>

LightSet::const_iterator LightSet::erase(const_iterator position) {
    std::shared_ptr<Light> leaving = *position;
    return lights_.erase(position);
}

size_t LightSet::erase(const std::shared_ptr<Light>& light) {
    std::shared_ptr<Light> leaving = light; // the argument may be the set's own reference
    return lights_.erase(leaving);
}

void LightSet::assign(Lights lights) {
    Lights leaving = std::exchange(lights_, std::move(lights));
    leaving.clear(); // the set already holds its new lights while the old ones are destroyed
}
