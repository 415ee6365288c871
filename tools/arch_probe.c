/* arch-probe: the smallest Windows program. tools/test runs it under the
   Wine of its build's architecture to learn whether this machine runs such
   programs at all before it starts a whole suite of them. */
#include <stdio.h>

int main(void)
{
    puts("arch-probe: running");
    return 0;
}
