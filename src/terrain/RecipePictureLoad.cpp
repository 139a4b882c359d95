/*
 * Loads a picture through LoadSourcePicture, then turns a file whose bytes changed since the
 * recipe into a refusal.
 */
#include "terrain/RecipePictureLoad.h"

SourcePictureLoad LoadRecipePicture(const RecipePicture& picture, const std::string& path) {
    SourcePictureLoad load = LoadSourcePicture(path);
    if (load.picture && picture.builtIn.empty() && !picture.sha256.empty() &&
        load.picture->sha256 != picture.sha256) {
        // The message reads the picture's digest, so it comes before the reset.
        load.error = "The picture " + path + " has changed since the recipe was made: its SHA-256 is " +
                     load.picture->sha256 + ", the recipe's " + picture.sha256 + ".";
        load.picture.reset();
    }
    return load;
}
