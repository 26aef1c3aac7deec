// Helpers for the build-trait tests: a private temporary directory per test
// program and the raw bytes of a file.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace traits_test {

inline std::string temp_path(const std::string& name) {
  static const std::string dir = [] {
#ifdef _WIN32
    // No mkdtemp: the first name of this process's that no one has taken.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned n = 0;; ++n) {
      const std::filesystem::path p =
          base / ("traits" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(n));
      if (std::filesystem::create_directory(p)) return p.string();
    }
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "traitsXXXXXX").string();
    return std::string(::mkdtemp(tmpl.data()));
#endif
  }();
  return dir + "/" + name;
}

inline std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's calls for a module loaded at run time.
#ifdef _WIN32
using LibraryHandle = HMODULE;
inline LibraryHandle open_library(const char* path) {
  return ::LoadLibraryA(path);
}
inline void close_library(LibraryHandle h) {
  ::FreeLibrary(h);
}
inline void* library_symbol(LibraryHandle h, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(h, name));
}
#else
using LibraryHandle = void*;
inline LibraryHandle open_library(const char* path) {
  return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
inline void close_library(LibraryHandle h) {
  ::dlclose(h);
}
inline void* library_symbol(LibraryHandle h, const char* name) {
  return ::dlsym(h, name);
}
#endif

// A shared deliverable opened at run time, as a caller loads it.
class Library {
 public:
  explicit Library(const char* path) : handle_(open_library(path)) {}
  ~Library() {
    if (handle_ != nullptr) close_library(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  // The exported routine of that name, or nullptr.
  template <typename Fn>
  Fn* find(const char* name) const {
    return reinterpret_cast<Fn*>(library_symbol(handle_, name));
  }

 private:
  LibraryHandle handle_;
};

}  // namespace traits_test
