/*
 * Runs a function on a detached thread whose stack size the caller chooses, which std::thread
 * offers no way to do.
 */
#include <pthread.h>

#include <memory>

#include "platform/platform.hpp"

namespace varnix::platform {

namespace {
void* runTask(void* arg) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
  (*fn)();
  return nullptr;
}
}  // namespace

bool startDetachedThread(std::function<void()> fn, size_t stackBytes) {
  auto task = std::make_unique<std::function<void()>>(std::move(fn));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, runTask, task.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  // The thread's own unique_ptr deletes the function. On the failure path above, no thread exists
  // and this one does.
  task.release();
  return true;
}

}  // namespace varnix::platform
