// Helpers for the build-trait tests: a private temporary directory per test
// program and the raw bytes of a file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace traits_test {

inline std::string temp_path(const std::string& name) {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "traitsXXXXXX").string();
    return std::string(::mkdtemp(tmpl.data()));
  }();
  return dir + "/" + name;
}

inline std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace traits_test

#include <dlfcn.h>

namespace traits_test {

// A shared deliverable opened at run time, as a caller loads it.
class Library {
 public:
  explicit Library(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  // The exported routine of that name, or nullptr.
  template <typename Fn>
  Fn* find(const char* name) const {
    return reinterpret_cast<Fn*>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

}  // namespace traits_test
