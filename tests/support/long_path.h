// Paths of an exact length, for the tests of names longer than a name text:
// a path longer than one folder name may be is made of folders.
#pragma once

#include <filesystem>
#include <string>

// A path of exactly n bytes below dir (a short folder, n above 130):
// folders of 99 characters, created here, then a file name of `fill`
// characters ending in ".vnf" that makes up the rest.
inline std::string path_of_length(const std::filesystem::path& dir, size_t n, char fill = 'f') {
  std::string p = dir.string();
  while (n - p.size() > 120) {
    p += "/" + std::string(99, 'd');
    std::filesystem::create_directories(p);
  }
  p += "/";
  p += std::string(n - p.size() - 4, fill) + ".vnf";
  return p;
}
