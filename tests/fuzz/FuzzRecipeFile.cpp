// Recipe files from any bytes: ParseRecipe either refuses with a message naming the file, or gives a
// recipe that is written and read back to the same recipe.
#include "terrain/RecipeFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> builtIn = {"Mountains", "Island"};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RecipeRead read = ParseRecipe(text, "fuzz.json", builtIn, "/recipes");
    if (!read.recipe) {
        if (read.error.rfind("fuzz.json: ", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    const std::string written = RecipeJson(*read.recipe).dump();
    const RecipeRead again = ParseRecipe(written, "again.json", builtIn, "/recipes");
    if (!again.recipe || !(*again.recipe == *read.recipe)) {
        std::abort();
    }
    return 0;
}
