#pragma once
// Recipe files: a TerrainRecipe as JSON, with a format version. The same object is the "recipe"
// section of the file beside every export (ExportSidecar.h), so either can be opened as a recipe.
// Every key is listed once, in RecipeFile.cpp's table, with its type and range. A missing file, bad
// JSON, an unknown key, a wrong type or a value outside its range gives one message naming the file
// and the key, and no recipe: nothing of a bad file is ever applied.
#include "terrain/TerrainRecipe.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kRecipeVersion = 1;

struct RecipeRead {
    std::optional<TerrainRecipe> recipe;
    std::string error; // "FILE: KEY: reason"
};

nlohmann::json RecipeJson(const TerrainRecipe& recipe);
// The recipe in text (a recipe file's whole content, or a sidecar holding it as "recipe"); name is
// the file's for the messages, builtInPictures the titles "picture.builtIn" may take. A relative
// picture path is taken from folder.
RecipeRead ParseRecipe(std::string_view text, const std::string& name,
                       std::span<const std::string> builtInPictures, const std::string& folder);
// Sets the splat rule "LAYER.QUANTITY=LOWEST:HIGHEST" or "LAYER.softness=S" (the recipe's
// export.splat keys, LAYER one of rock, snow and sediment); empty, or why the text is refused.
std::string SetSplatRule(TerrainRecipe& recipe, std::string_view rule);
RecipeRead ReadRecipeFile(const std::string& path, std::span<const std::string> builtInPictures);
// Through AtomicFile; failures throw ExportError naming the file.
void WriteRecipeFile(const std::string& path, const TerrainRecipe& recipe);
