/*
 * Passes the process arguments to runTarnwick and returns its result as exit status.
 */
#include "convert/driver.h"

int main(int argc, char** argv) {
  return runTarnwick(argc, argv);
}
