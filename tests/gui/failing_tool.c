/* Stands in for an encoder or muxer placed beside the program: says why and fails. */
#include <stdio.h>

int wmain(void) {
  fputs("this tool always fails\n", stderr);
  return 1;
}
