#pragma once
// Loading a recipe's picture. A file must still hold the bytes the recipe was made from: one whose
// SHA-256 differs is refused, never made into a different terrain.
#include "terrain/SourcePicture.h"
#include "terrain/TerrainRecipe.h"

#include <string>

// Loads the picture at path (a built-in picture's resource, or the recipe's file) through the tests
// of LoadSourcePicture; a file's digest must then equal picture.sha256, unless that is empty (a file
// named anew, on the command line, whose digest is taken now).
SourcePictureLoad LoadRecipePicture(const RecipePicture& picture, const std::string& path);
