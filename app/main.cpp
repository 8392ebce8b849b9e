#include "platform/Log.h"

int main() {
  fl::Log::Info("fuselight");
  return 0;
}
