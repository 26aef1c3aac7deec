// The test programs' main.  The libraries keep process-wide state for the
// life of the process (open files, error flags, the solver's and the
// bridge's blocks) and nothing resets it, so every test runs in a process of
// its own.  ctest starts a program once per test; a program run by hand with
// more than one test selected starts itself once per selected test, passes
// each child its arguments with a filter naming that one test, and reports
// the children's results together.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
constexpr const char* kChildVariable = "TIVLO_TEST_CHILD";

// True when the filter can select one test at most: a plain name, as ctest
// passes it.
bool names_one_test(const std::string& filter) {
  return !filter.empty() && filter.find_first_of("*?:-") == std::string::npos;
}

// The names the arguments select, from the program's own listing.
std::vector<std::string> selected_tests(const std::vector<std::string>& args) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  if (std::strchr(self, '\'')) return {};
  std::string command = std::string("'") + self + "'";
  for (const auto& a : args) {
    if (a.find('\'') != std::string::npos) return {};
    command += " '" + a + "'";
  }
  command += " --gtest_list_tests";
  setenv(kChildVariable, "1", 1);
  FILE* list = popen(command.c_str(), "r");
  unsetenv(kChildVariable);
  if (!list) return {};
  std::vector<std::string> names;
  std::string suite;
  char line[4096];
  while (std::fgets(line, sizeof line, list)) {
    std::string s(line);
    const bool indented = s.rfind("  ", 0) == 0;
    const size_t start = s.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string word = s.substr(start, s.find_first_of(" \n", start) - start);
    if (!indented) {
      suite = word;  // "Suite." as listed
    } else if (!suite.empty()) {
      names.push_back(suite + word);
    }
  }
  pclose(list);
  return names;
}

// Runs one test in a child process; true when it passed.
bool run_alone(const std::vector<std::string>& args, const std::string& name) {
  std::vector<std::string> child_args = args;
  child_args.push_back("--gtest_filter=" + name);
  std::vector<char*> argv;
  std::string self = "/proc/self/exe";
  argv.push_back(self.data());
  for (auto& a : child_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setenv(kChildVariable, "1", 1);
    execv("/proc/self/exe", argv.data());
    std::_Exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // The arguments as given, for the children (gtest takes its own out).
  const std::vector<std::string> args(argv + 1, argv + argc);
#endif
  testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
  const bool plain_run =
      !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(internal_run_death_test).empty() &&
      std::getenv(kChildVariable) == nullptr && !names_one_test(GTEST_FLAG_GET(filter));
  if (plain_run) {
    const std::vector<std::string> names = selected_tests(args);
    if (names.size() > 1) {
      std::vector<std::string> failed;
      for (const auto& name : names)
        if (!run_alone(args, name)) failed.push_back(name);
      std::printf("\n%zu tests, each in a process of its own: %zu passed, %zu failed\n",
                  names.size(), names.size() - failed.size(), failed.size());
      for (const auto& name : failed) std::printf("  FAILED: %s\n", name.c_str());
      return failed.empty() ? 0 : 1;
    }
  }
#endif
  return RUN_ALL_TESTS();
}
