// Placeholder entry point until the engine's headless smoke run exists.
#include <cstdio>

int main() {
  std::puts("Velmora: the game scene does not exist yet; nothing to run.");
  return 0;
}
