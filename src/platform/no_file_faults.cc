#include "platform/file_faults.h"

FileFaultAction fileFaultAt(FileStep) {
  return {};
}
