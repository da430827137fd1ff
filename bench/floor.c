/* The floor of a conversion: a process that reads the whole input and writes an output of a
 * given size, and does nothing else. Usage: floor IN OUT SIZE */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  static unsigned char buffer[1 << 20];
  if (argc != 4) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 1;
  size_t got = fread(buffer, 1, sizeof buffer, in);
  fclose(in);
  size_t size = (size_t)strtoul(argv[3], NULL, 10);
  if (size > sizeof buffer) size = sizeof buffer;
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) return 1;
  size_t put = fwrite(buffer, 1, size, out);
  return fclose(out) != 0 || put != size || got == 0;
}
