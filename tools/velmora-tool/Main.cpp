// velmora-tool: inspect save files, JSON texts, processed-key blobs, journals and catalogs. See VelmoraTool.h.

#include <iostream>
#include <string>
#include <vector>

#include "Engine/Log.h"
#include "VelmoraTool.h"

int main(int argc, char** argv) {
  Kiln::Log::SetConsoleEnabled(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return Velmora::RunVelmoraTool(args, std::cin, std::cout, std::cerr);
}
