#include "dialogue/dialogue.h"

#include <iostream>

void runMainMenu(Series& /*series*/) { std::cout << "Goodbye!"; }
