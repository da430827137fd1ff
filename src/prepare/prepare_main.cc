#include "prepare/prepare_program.h"

int main(int argc, char** argv) {
  return runPrepare(argc, argv);
}
