// Runs one career backup in a process of its own, for the tests that kill it
// half-way or watch its memory:
//   career_backup_helper USERFOLDER PROFILESFOLDER NAME
// Prints "rss-before KB" and "rss-peak KB" (resident memory before the backup
// and the process's peak afterwards) on standard output.
#include <cstdio>
#include <fstream>
#include <string>

#include "launch/career.hpp"
#include "launch/career_backup.hpp"

namespace {

long statusKB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: career_backup_helper USERFOLDER PROFILESFOLDER NAME\n");
    return 2;
  }
  const long before = statusKB("VmRSS");
  varnix::backupCareer(varnix::careerDirs(argv[1]), argv[2], argv[3]);
  std::printf("rss-before %ld\nrss-peak %ld\n", before, statusKB("VmHWM"));
  return 0;
}
