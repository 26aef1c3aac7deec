// Fuzz target: arbitrary bytes read by the geometry module as a save file,
// as an assembly file that places a good save file, or as a part property
// file.  Whatever the file holds, the read ends with a status, and the
// parts it registers can be voxelized, sliced, boxed and cleared.
//
// The first byte chooses the kind of file; the rest is its content.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drusk.h"
#include "platform/acis/acis.h"

namespace {

std::string property_file;

void write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);
}

// "good.sat" in the working directory: a cube and a sphere.
void write_good_save_file() {
  const double cube[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  const double ball[4] = {2.0, 0.5, 0.5, 0.6};
  int32_t count = 0;
  f_acis_box_(cube, "cube", "steel", &count);
  f_acis_sphere_(ball, "ball", "lead", &count);
  f_acis_write_("good");
  f_acis_clear_();
}

// Once: a scratch folder as the working directory, the modeller started
// with informational messages dropped, and a good save file of a cube and
// a sphere ("good.sat") for assembly files to place.
void setup() {
  char tmpl[] = "/tmp/fuzz_acis_XXXXXX";
  if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) std::abort();
  f_acis_init_("");
  const int32_t mode = 3, quiet = 1;
  f_acis_set_logging_(&mode, &quiet);
  write_good_save_file();
  int32_t count = 0;
  // The name its first part gets when read back names the property file.
  char** names = nullptr;
  f_acis_read_("good.sat", &count, &names, nullptr);
  if (count < 1 || names == nullptr) std::abort();
  property_file = std::string(names[0]) + ".pnf";
  for (int32_t i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
  f_acis_clear_();
}

// Uses the registered parts the way IDL would, then clears them.
void exercise() {
  std::vector<float> c(4), b(5);
  for (int i = 0; i < 5; ++i) b[static_cast<size_t>(i)] = -1.0f + 1.0f * static_cast<float>(i);
  for (int i = 0; i < 4; ++i) c[static_cast<size_t>(i)] = -0.5f + 1.0f * static_cast<float>(i);
  std::vector<int32_t> map(4 * 4 * 4, 0);
  const int32_t cs = 0, n = 4, none = 0;
  f_acis_2_qem_(&cs, &n, &n, &n, c.data(), c.data(), c.data(), b.data(), b.data(), b.data(), &none,
                nullptr, &none, nullptr, map.data());
  std::free(get_part_box_("cube"));
  const int32_t part = 1, max_ends = 8, max_points = 64;
  const double p[3] = {0.5, 0.5, 0.5}, normal[3] = {0.0, 0.3, 1.0};
  std::vector<int32_t> ends(max_ends);
  std::vector<float> x(max_points), y(max_points), z(max_points);
  int32_t nlines = 0, npoints = 0;
  f_acis_slice_(&part, &p[0], &p[1], &p[2], &normal[0], &normal[1], &normal[2], ends.data(),
                x.data(), y.data(), z.data(), &max_ends, &max_points, &nlines, &npoints);
  double box[6];
  void* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = &box[i];
  acis_bounding_box(6, argv);
  f_acis_clear_();
}

}  // namespace

#ifdef FUZZ_WRITE_SAVE_FILE
// The seed writer: "good.sat" in the working directory.
int main() {
  f_acis_init_("");
  write_good_save_file();
  return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 3;
  ++data;
  --size;
  int32_t count = 0;
  char** names = nullptr;
  char** materials = nullptr;
  if (kind == 0) {
    write_file("in.sat", data, size);
    f_acis_read_("in.sat", &count, &names, &materials);
  } else if (kind == 1) {
    write_file("in.asy", data, size);
    f_acis_read_("in.asy", &count, &names, &materials);
  } else {
    // The property file of the first part in good.sat.
    write_file(property_file.c_str(), data, size);
    f_acis_read_("good.sat", &count, &names, &materials);
    std::remove(property_file.c_str());
  }
  for (int32_t i = 0; i < count; ++i) {
    if (names != nullptr) std::free(names[i]);
    if (materials != nullptr) std::free(materials[i]);
  }
  std::free(names);
  std::free(materials);
  exercise();
  return 0;
}
#endif
