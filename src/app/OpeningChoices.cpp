/*
 * Checks the side of the elevation map before storing it, so a refused side leaves the former one
 * in place; 0 has no bit set and is refused too.
 */
#include "app/OpeningChoices.h"

#include <bit>
#include <stdexcept>
#include <string>

void OpeningChoices::setElevationSide(uint16_t side) {
    if (!std::has_single_bit(side) || side < kSmallestElevationSide || side > kLargestElevationSide) {
        throw std::invalid_argument("elevation side " + std::to_string(side) +
                                    " is not a power of two from " + std::to_string(kSmallestElevationSide) +
                                    " to " + std::to_string(kLargestElevationSide));
    }
    elevationSide_ = side;
}
