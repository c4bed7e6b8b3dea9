/*
 * Hands the arguments after the program name to runLauncher, whose result becomes the exit code.
 */
#include <string>
#include <vector>

#include "core/launcher.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return varnix::runLauncher(argc > 0 ? argv[0] : "varnix-drive", args);
}
