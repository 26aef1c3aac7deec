// Fuzz target: trees of assembly files.  The input describes up to 24
// assembly files that place each other, a good save file, a missing file
// and badly named ones, under many placements, and then text appended to
// one of the files.  The read bounds are lowered (nesting 8 deep, 64 parts)
// so that deep, cyclic and exploding trees are reached with a few small
// files.  Whatever the tree, the read ends with a status; a failed read
// registers nothing and a good one no more parts than the bound.
//
// Input: byte 0 gives the file count (1 + b % 24); then per file a record
// count byte (b % 4 records) and, per record, a target byte (another file,
// good.sat, gone.sat, b.sa or TOP.ASY), a placement byte and an id byte.
// The bytes left over are appended, as text, to the file the first of them
// names.  Missing bytes read as 0.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drusk.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

namespace {

constexpr int kMaxFiles = 24;

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%02d.asy", i);
  return name;
}

// The twelve numbers of a record: identity, moves, turns, a scale, a
// mirror, values that are not finite and far away ones.
const char* const kPlacements[] = {
    "1 0 0 0 1 0 0 0 1 0 0 0",      "1 0 0 0 1 0 0 0 1 2 0 0",
    "0 1 0 -1 0 0 0 0 1 0 0 1",     "1 0 0 0 0 -1 0 1 0 0 3 0",
    "2 0 0 0 2 0 0 0 2 0 0 0",      "-1 0 0 0 1 0 0 0 1 0 0 0",
    "1 0 0 0 1 0 0 0 1 nan 0 0",    "1 0 0 0 1 0 0 0 1 inf 0 0",
    "1 0 0 0 1 0 0 0 1 1e300 0 0",  "0.6 0.8 0 -0.8 0.6 0 0 0 1 0 0 0",
    "1 0 0 0 1 0 0 0 1 0 0 1e-300", "0 0 0 0 0 0 0 0 0 0 0 0",
};
constexpr int kPlacementCount = sizeof kPlacements / sizeof kPlacements[0];

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

void write_text(const std::string& name, const std::string& text) {
  FILE* fp = std::fopen(name.c_str(), "wb");
  if (fp == nullptr) std::abort();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size()) std::abort();
  std::fclose(fp);
}

// Once: a scratch folder as the working directory, the modeller started
// with informational messages dropped, "good.sat" holding a cube and a
// sphere, and the lowered bounds.
void setup() {
  char tmpl[] = "/tmp/fuzz_acis_tree_XXXXXX";
  if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) std::abort();
  f_acis_init_("");
  const int32_t mode = 3, quiet = 1;
  f_acis_set_logging_(&mode, &quiet);
  const double cube[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  const double ball[4] = {2.0, 0.5, 0.5, 0.6};
  int32_t count = 0;
  f_acis_box_(cube, "cube", "steel", &count);
  f_acis_sphere_(ball, "ball", "lead", &count);
  f_acis_write_("good");
  f_acis_clear_();
  drusk_state().max_assembly_depth = 8;
  drusk_state().max_parts_per_read = 64;
  // About 35 KB a reference to good.sat: a tree reaches this before the
  // part bound about as often as after it.
  drusk_state().max_read_bytes = 512 << 10;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  Input in{data, size};
  const int files = 1 + in.next() % kMaxFiles;
  std::vector<std::string> texts(static_cast<size_t>(files));
  for (int f = 0; f < files; ++f) {
    const int records = in.next() % 4;
    for (int r = 0; r < records; ++r) {
      const int target = in.next() % (files + 4);
      const int placement = in.next() % kPlacementCount;
      const int id = in.next();
      std::string name = target < files        ? file_name(target)
                         : target == files     ? "good.sat"
                         : target == files + 1 ? "gone.sat"
                         : target == files + 2 ? "b.sa"
                                               : "TOP.ASY";
      texts[static_cast<size_t>(f)] +=
          name + " " + std::to_string(id) + " " + kPlacements[placement] + "\n";
    }
  }
  if (in.at < in.size) {
    const int f = in.next() % files;
    texts[static_cast<size_t>(f)].append(reinterpret_cast<const char*>(in.data + in.at),
                                         in.size - in.at);
  }
  for (int f = 0; f < kMaxFiles; ++f) {
    if (f < files)
      write_text(file_name(f), texts[static_cast<size_t>(f)]);
    else
      std::remove(file_name(f).c_str());
  }

  int32_t count = -1;
  char** names = nullptr;
  char** materials = nullptr;
  const int status = f_acis_read_("t00.asy", &count, &names, &materials);
  if (status == 0) {
    if (count != tevpart::count() || count > drusk_state().max_parts_per_read) std::abort();
  } else if (status != 1 || count != 0 || tevpart::count() != 0 || names != nullptr) {
    std::abort();
  }
  if (!drusk_state().open_assemblies.empty()) std::abort();
  free_parts_list(names, count);
  free_parts_list(materials, count);
  f_acis_clear_();
  return 0;
}
