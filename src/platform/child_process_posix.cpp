#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zelvo::platform {
namespace {

// A pipe whose ends are not inherited by children that other threads of the host
// start at the same moment.
bool make_private_pipe(int fds[2]) {
#ifdef __linux__
  return ::pipe2(fds, O_CLOEXEC) == 0;
#else
  if (::pipe(fds) != 0) return false;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
#endif
}

// Closes both ends of a pipe when it goes.
struct PipeCloser {
  int* fds;
  ~PipeCloser() {
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) ::close(fds[i]);
    }
  }
};

// Reads the child's output until it closes it, or until a byte arrives on `wake`.
// False when woken.
bool read_output(int output, int wake, std::string& text) {
  char buffer[4096];
  for (;;) {
    pollfd watched[2] = {{output, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (watched[1].revents != 0) return false;
    const ssize_t n = ::read(output, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return true;
    }
  }
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, std::stop_token stop) {
  ProgramRun run;
  if (argv.empty() || stop.stop_requested()) return run;
  // A stop requested on another thread writes a byte to `wake`, which ends the wait
  // for output.
  int wake[2] = {-1, -1};
  if (!make_private_pipe(wake)) return run;
  const PipeCloser wake_closer{wake};
  int fds[2];
  if (!make_private_pipe(fds)) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawn_error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawn_error != 0) {
    ::close(fds[0]);
    return run;
  }
  run.started = true;

  {
    const std::stop_callback on_stop(stop, [write_end = wake[1]] {
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = ::write(write_end, &byte, 1);
    });
    // Killed before it is reaped, so that the pid cannot belong to another process.
    if (!read_output(fds[0], wake[0], run.output)) {
      ::kill(pid, SIGKILL);
      run.stopped = true;
    }
  }
  ::close(fds[0]);

  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid && WIFEXITED(status) && !run.stopped) run.exit_status = WEXITSTATUS(status);
  return run;
}

}  // namespace zelvo::platform
