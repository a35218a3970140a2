// beat-kitchen: the game and its content tools in one executable.
#include <cstdio>

int main(int argc, char** argv) {
    std::puts("Beat Kitchen");
    return 0;
}
