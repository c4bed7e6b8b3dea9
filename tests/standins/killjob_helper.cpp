// Helper for the kill-job tests: plays a launcher with tied and untied
// children, or one node of a process tree. Every process appends
// "<role> <pid>" to the given file once it runs.
//   killjob_helper launcher FILE   kill job, a tied tree of three levels (the
//                                  grandchild also in a session of its own),
//                                  and an untied child ("game"); then waits
//   killjob_helper tree FILE ROLE DEPTH [detach]
//                                  one node; starts DEPTH more levels below it;
//                                  "detach" puts the lowest level in a session of its own
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.hpp"

extern char** environ;

namespace {

void announce(const std::string& file, const std::string& role) {
  std::string line = role + " " + std::to_string(::getpid()) + "\n";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());  // one write: lines never interleave
  ::close(fd);
}

std::string self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

[[noreturn]] void waitForever() {
  for (;;) ::pause();
}

int tree(const std::string& file, const std::string& role, int depth, bool detach) {
  if (detach && depth == 0) ::setsid();
  announce(file, role);
  if (depth > 0) {
    std::vector<std::string> store{self(), "tree", file, role + "-child", std::to_string(depth - 1)};
    if (detach) store.push_back("detach");
    std::vector<char*> argv;
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  }
  waitForever();
}

int launcher(const std::string& file) {
  using namespace varnix::platform;
  initKillJob();
  auto tied = spawn({.program = self(), .args = {"tree", file, "tied", "2", "detach"}, .tiedToLauncher = true});
  auto game = spawn({.program = self(), .args = {"tree", file, "game", "0"}});
  if (!tied || !game) return 2;
  announce(file, "launcher");
  waitForever();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "launcher") return launcher(args[1]);
  if (args.size() >= 4 && args[0] == "tree") return tree(args[1], args[2], std::atoi(args[3].c_str()), args.size() > 4);
  return 64;
}
