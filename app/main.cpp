#include <cstdio>

int main(int, char**) {
    std::fputs("Trovika startup error: Missing font application components.\n", stderr);
    return 0;
}
