// Shared helpers of the geometry module's tests: a scratch folder made the
// working directory, volumes and save files written through the layer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "platform/acis/acis.h"
#include "platform/acis/occt.h"

namespace acis_test {

// Runs each test in a fresh scratch folder (files are opened relative to
// the working directory, as the module does).
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/acis_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    idl_recorder::clear();
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

inline double volume(acis::BODY* b) {
  b->data().build_world();
  GProp_GProps props;
  BRepGProp::VolumeProperties(b->data().world, props);
  return props.Mass();
}

inline acis::BODY* cuboid_at(double x0, double y0, double z0, double x1, double y1, double z1) {
  acis::BODY* b = nullptr;
  EXPECT_TRUE(acis::api_make_cuboid(x1 - x0, y1 - y0, z1 - z0, b).ok());
  EXPECT_TRUE(acis::api_apply_transf(b, acis::translate_transf(acis::SPAvector(
                                            (x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)))
                  .ok());
  return b;
}

inline acis::BODY* sphere_at(double x, double y, double z, double r) {
  acis::BODY* b = nullptr;
  EXPECT_TRUE(acis::api_make_sphere(r, b).ok());
  EXPECT_TRUE(acis::api_apply_transf(b, acis::translate_transf(acis::SPAvector(x, y, z))).ok());
  return b;
}

// Saves the entities to path; they stay alive.
inline void save(const std::string& path, const std::vector<acis::ENTITY*>& entities) {
  acis::ENTITY_LIST list;
  for (auto* e : entities) list.add(e);
  FILE* fp = std::fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  ASSERT_TRUE(acis::api_save_entity_list(fp, true, list).ok());
  std::fclose(fp);
}

// Saves and deletes the bodies.
inline void save_bodies(const std::string& path, const std::vector<acis::BODY*>& bodies) {
  save(path, std::vector<acis::ENTITY*>(bodies.begin(), bodies.end()));
  for (auto* b : bodies) acis::delete_body(b);
}

inline acis::outcome restore(const std::string& path, acis::ENTITY_LIST& list) {
  FILE* fp = std::fopen(path.c_str(), "r");
  if (fp == nullptr) return acis::outcome(acis::kNullEntity);
  acis::outcome o = acis::api_restore_entity_list(fp, true, list);
  std::fclose(fp);
  return o;
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace acis_test
