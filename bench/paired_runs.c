/* Times whole processes in rounds: each round runs every command once, in an order that rotates
 * from round to round, so that a slow moment of the machine falls on all of them alike.
 * Usage: paired_runs ROUNDS WARMUP CMD1 ARGS... -- CMD2 ARGS... [-- ...]
 * Prints one line per timed round: the wall time of each command in nanoseconds, tab-separated,
 * in the order the commands were given. Standard output and error of the commands are dropped.
 * A command that fails stops the measurement with status 1. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 16 };

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Returns the wall time of one run, or -1 when it could not run or failed. */
static long long run(char** argv) {
  const long long start = now_ns();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const long long elapsed = now_ns() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "paired_runs: %s failed (status %d)\n", argv[0], status);
    return -1;
  }
  return elapsed;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: paired_runs ROUNDS WARMUP CMD ARGS... [-- CMD ARGS...]\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int warmup = atoi(argv[2]);
  char** commands[kMaxCommands];
  int count = 0;
  commands[count++] = &argv[3];
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      if (i + 1 < argc && count < kMaxCommands) commands[count++] = &argv[i + 1];
    }
  }
  long long times[kMaxCommands];
  for (int r = -warmup; r < rounds; ++r) {
    for (int k = 0; k < count; ++k) {
      const int c = ((r + warmup) + k) % count;
      times[c] = run(commands[c]);
      if (times[c] < 0) return 1;
    }
    if (r < 0) continue;
    for (int c = 0; c < count; ++c) printf(c + 1 < count ? "%lld\t" : "%lld\n", times[c]);
  }
  return 0;
}
