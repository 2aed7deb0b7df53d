// tessmap: renders the maps of DM games to images.

#include "tessmap-cli/entry.hpp"

int main(int argc, char** argv) { tessmap::main(argc, argv); }
