// A shell command run from a test: what it printed, for checks by outside tools.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// What the command printed on standard output; `status` is its exit status (-1 when it did
// not exit).
inline std::string Shell(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  status = -1;
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int raw = pclose(p);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}
