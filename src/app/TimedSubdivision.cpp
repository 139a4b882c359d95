#include "app/TimedSubdivision.h"

#include "engine/StringFormat.h"
#include "engine/Timer.h"
#include "terrain/TerrainBuild.h"

SubdividedHeightMap TimedSubdivision::run(const TerrainRecipe& recipe, const std::vector<float>& source,
                                          uint16_t sourceSize) {
    Timer(true);
    SubdividedHeightMap result = SubdivideForRecipe(recipe, source, sourceSize);
    double ms = static_cast<double>(static_cast<float>(Timer(false))) / 1000000.0;
    timingText_ = FormatString("%.4f ms", ms);
    return result;
}
