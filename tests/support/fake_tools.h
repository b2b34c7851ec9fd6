#pragma once
// Fake system tools for tests: small shell scripts in a private bin folder that record every
// call's arguments and answer with output and an exit status chosen by the test. Code under
// test finds them because the test puts the folder first on PATH.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_env.h"

namespace talvio::test {

class FakeTools {
 public:
  FakeTools();

  const std::filesystem::path& bin_dir() const { return dir_.path(); }

  // Installs (or replaces) a tool that records its arguments, prints `out` on standard output,
  // `err` on standard error and exits with `exit_code`. Output is written byte for byte.
  void install(std::string_view name, std::string_view out = "", int exit_code = 0,
               std::string_view err = "");

  // Adds an answer for one exact argument list; calls with other arguments get the answer of
  // install(). Installs the tool with empty output if it is not there yet.
  void respond(std::string_view name, const std::vector<std::string>& args, std::string_view out,
               int exit_code = 0, std::string_view err = "");

  // Installs a tool whose behaviour is the given /bin/sh script body, run after the call has
  // been recorded. The body sees the arguments as "$@" and the bin folder as $FAKE_DIR.
  void install_script(std::string_view name, std::string_view body);

  // Every recorded call of the tool, oldest first; each is its argument list without the tool's
  // own name. Arguments holding blanks, newlines or shell characters come back unchanged.
  std::vector<std::vector<std::string>> calls(std::string_view name) const;

  // Puts the bin folder first on PATH until the returned guard ends. PATH is process-wide:
  // do this on the test's thread before the code under test starts threads.
  std::unique_ptr<ScopedEnv> first_on_path() const;
  // PATH holding only the bin folder: every tool that was not installed is missing.
  std::unique_ptr<ScopedEnv> only_on_path() const;

 private:
  struct Answer {
    std::string out;
    std::string err;
    int exit_code = 0;
  };
  struct Rule {
    std::string key;  // the arguments joined with the unit separator
    Answer answer;
  };
  struct Canned {
    Answer fallback;
    std::vector<Rule> rules;
  };
  void write_script(std::string_view name, std::string_view body);
  void write_canned(const std::string& name);
  std::string answer_lines(const std::string& name, const std::string& tag, const Answer& a);
  TempDir dir_;
  // The tools made by install() and respond(): their answers live in the script itself.
  std::map<std::string, Canned> canned_;
};

}  // namespace talvio::test
