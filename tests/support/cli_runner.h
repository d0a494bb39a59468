// Runs the built varnel-cli as a separate process, with its output captured through
// files in a test's temporary folder.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct TRun {
  int status = -1;
  std::string out, err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `dir` is any temporary folder object with File(name) giving a path inside it.
template <class TDir>
TRun Cli(const TDir& dir, const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(VARNEL_BINARY_DIR "/cli/varnel-cli");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
  cmd += " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
  const int raw = std::system(cmd.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  TRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}
