#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>

namespace platformtest {

// A forked copy of the test process running one function; its result is the exit status.
// The child never returns into the test framework: it ends with _exit.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body) : pid_((std::fflush(nullptr), ::fork())) {
    if (pid_ != 0) return;
    int status = 125;
    try {
      status = body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "child failed: %s\n", error.what());
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { wait(); }

  // The child's exit status; 128 + the signal when a signal ended it, -1 when it never ran.
  int wait() {
    if (pid_ <= 0) return result_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    result_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result_;
  }

 private:
  pid_t pid_;
  int result_ = -1;
};

}  // namespace platformtest
