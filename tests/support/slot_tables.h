// The argv slot tables written under the IDL entry points' declarations in
// include/, read back for the tests that hold them against the entries'
// argument counts and their workers' arguments.
//
// A table is a run of rows
//    *   <slot>[-<last>]  <IDL type>[ array]  <in|out|in/out>  <meaning>
// that belongs to the next declaration the given pattern matches (its first
// group is the entry's name).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

namespace slot_tables {

struct Row {
  int first, last;
  std::string type, dir;
};

using Tables = std::map<std::string, std::vector<Row>>;

inline Tables read(const std::string& path, const std::regex& declaration) {
  std::ifstream in(path);
  Tables tables;
  std::vector<Row> rows;
  const std::regex row(
      R"(^ \*   (\d+)(?:-(\d+))?\s+(LONG|FLOAT|DOUBLE|BYTE|STRING|ANY)( array)?\s+(in|out|in/out)\s+\S.*$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, row)) {
      const int first = std::stoi(m[1]);
      rows.push_back(
          {first, m[2].matched ? std::stoi(m[2]) : first, m[3].str() + m[4].str(), m[5]});
    } else if (std::regex_search(line, m, declaration)) {
      if (!rows.empty()) tables[m[1]] = rows;
      rows.clear();
    }
  }
  return tables;
}

// One pointer argument of a worker: the IDL type its slot must have (a
// LONG, FLOAT or DOUBLE may be a scalar or an array; text is a BYTE array)
// and whether the worker only reads it.
struct Param {
  std::string type;
  bool read_only;
};

template <typename T>
void add_param(std::vector<Param>& params) {
  if constexpr (std::is_pointer_v<T>) {
    using Pointee = std::remove_pointer_t<T>;
    using Base = std::remove_const_t<Pointee>;
    static_assert(std::is_same_v<Base, char> || std::is_same_v<Base, int32_t> ||
                  std::is_same_v<Base, float> || std::is_same_v<Base, double>);
    const char* type = std::is_same_v<Base, char>      ? "BYTE array"
                       : std::is_same_v<Base, int32_t> ? "LONG"
                       : std::is_same_v<Base, float>   ? "FLOAT"
                                                       : "DOUBLE";
    params.push_back({type, std::is_const_v<Pointee>});
  }
}

template <typename R, typename... Ts>
std::vector<Param> params_of(R (*)(Ts...)) {
  std::vector<Param> params;
  (add_param<Ts>(params), ...);
  return params;
}

}  // namespace slot_tables
