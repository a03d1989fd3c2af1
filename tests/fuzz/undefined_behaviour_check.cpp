// Overflows a signed int on purpose. The fuzz build must end a run at the first
// sanitizer report; a build that prints the report and goes on lets a fuzz target
// that finds undefined behaviour pass.
#include <climits>

int main(int argc, char**)
{
    volatile int big = INT_MAX - 1 + argc;
    volatile int sum = big + argc;
    return sum == 0 ? 1 : 0;
}
