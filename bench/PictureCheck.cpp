// Checks the picture files named on the command line as the viewer's file chooser does and prints
// each one's outcome; with none it does nothing, which gives the idle figure of
// scripts/measure-picture-memory.sh.
#include "terrain/SourcePicture.h"

#include <cstdio>

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const SourcePictureLoad load = LoadSourcePicture(argv[k]);
        std::printf("%s: %s\n", argv[k], load.picture ? "accepted" : RefusalWithCause(load).c_str());
    }
    return 0;
}
