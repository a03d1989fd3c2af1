#include <cstdio>

int main()
{
    std::fputs("quillent: the game is not built yet (no window, screens or play); nothing to run\n", stderr);
    return 0;
}
