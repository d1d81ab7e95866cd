#include <iostream>

#include "compiler/driver/console.h"

int main(int argc, char** argv) { return CompilerMain(argc, argv, std::cin); }
