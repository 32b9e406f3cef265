// vorel-hudshot: draws the in-level HUD, the bottom-screen map and the pause menu into BMP
// files as a short script says, without running a level.
#include "tools/hudshot/hudshot_run.hpp"
#include "tools/hudshot/hudshot_script.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    try {
        hudshot::run(hudshot::parseArguments(argc, argv), std::cout);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vorel-hudshot: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
