/* The least a run of the dialogue can cost: the same write calls, of the same sizes, and nothing
   else. The sizes come from a file of native 32-bit unsigned integers, which bench/run records
   from number-menu's own run. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Larger than any one write of the dialogue (a table with the prompts around it). */
static char bytes[65536];

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: write_floor SIZES\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) {
    perror(argv[1]);
    return 1;
  }
  static uint32_t sizes[4 * 1024 * 1024];
  const size_t count = fread(sizes, sizeof sizes[0], sizeof sizes / sizeof sizes[0], file);
  fclose(file);
  for (size_t i = 0; i < count; ++i) {
    if (sizes[i] > sizeof bytes || write(STDOUT_FILENO, bytes, sizes[i]) != (ssize_t)sizes[i]) {
      return 1;
    }
  }
  return 0;
}
