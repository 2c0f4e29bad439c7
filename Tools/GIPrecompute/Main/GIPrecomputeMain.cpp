// vorla-gi-precompute SCENE FOLDER: the GI data files of a test scene.

#include "Tools/GIPrecompute/GIPrecompute.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exit status 2 marks wrong usage, 1 a scene that could not be read, parsed or written.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: vorla-gi-precompute SCENE FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::fprintf(stderr, "vorla-gi-precompute: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    GIPrecompute::SceneDesc scene;
    GIPrecompute::WrittenScene written;
    std::string error;
    // The || stops at the first failure, so a scene that does not parse writes nothing, and error
    // holds the message of the step that failed.
    if (!GIPrecompute::ParseScene(text.str(), scene, error) || !GIPrecompute::WriteScene(scene, argv[2], written, error))
    {
        std::fprintf(stderr, "vorla-gi-precompute: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
