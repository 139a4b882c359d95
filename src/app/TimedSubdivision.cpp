/*
 * Times a subdivision with the shared Timer, so nothing else may restart that Timer while the work
 * runs.
 */
#include "app/TimedSubdivision.h"

#include "engine/StringFormat.h"
#include "engine/Timer.h"
#include "terrain/TerrainBuild.h"

SubdividedHeightMap TimedSubdivision::run(const TerrainRecipe& recipe, const std::vector<float>& source,
                                          uint16_t sourceSize) {
    Timer(true);
    SubdividedHeightMap result = SubdivideForRecipe(recipe, source, sourceSize);
    // A reading of 2500000 becomes 2.5 and is shown as "2.5000 ms".
    ranFor(static_cast<double>(static_cast<float>(Timer(false))) / 1000000.0);
    return result;
}

void TimedSubdivision::ranFor(double milliseconds) {
    timingText_ = FormatString("%.4f ms", milliseconds);
}
