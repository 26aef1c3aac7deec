// A file vnuopn_ creates (status 1) is in WRITE mode: the IDL layer's
// writers position with vnsdsp_, which refuses such a file, so they fail on
// it until vnurwd_ turns it READ/WRITE.  vnf_create_ runs vnurwd_ itself,
// and its file takes a write at once.  The header's contracts say so; these
// cases hold the code to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "platform/fio/fstring.h"
#include "vnf_files.h"
#include "vnf_idl_datasets.h"
#include "vnf_idl_files.h"
#include "vnf_state.h"

namespace {

namespace fs = std::filesystem;

enum class Made { Vnuopn, VnuopnThenRewind, VnfCreate };

struct Case {
  const char* what;
  Made made;
  int32_t write_status;    // of vnf_wf1_ on the file, as the current file
  int32_t datasets;        // in the file afterwards
  bool refused_by_vnsdsp;  // the writer's VNSDSP line and the file library's error 3
};

const Case kCases[] = {
    {"vnuopn_ status 1 alone", Made::Vnuopn, -4, 0, true},
    {"vnuopn_ status 1, then vnurwd_", Made::VnuopnThenRewind, 0, 1, false},
    {"vnf_create_", Made::VnfCreate, 0, 1, false},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

bool sent(const std::string& line) {
  const auto t = idl_recorder::texts();
  return std::find(t.begin(), t.end(), line) != t.end();
}

class CreateModes : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cmodes-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    vnf_init_(0, nullptr);  // the file library's own error lines on
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(CreateModes, IdlLayerWritersNeedReadWrite) {
  const Case& c = GetParam();
  std::string name = fstr::padded((dir_ / "new.vnf").string(), 256);
  int32_t fid = 0, ier = 0, count = 0;
  if (c.made == Made::VnfCreate) {
    int32_t ufid = 0;
    vnf_create_(name.data(), &ufid, &ier, name.size());
    const int32_t zero = 0;
    fid = vngfid_(&zero, &ier);
  } else {
    const int32_t create = 1;
    fid = vnuopn_(name.data(), &create, &ier, &count, name.size());
    if (c.made == Made::VnuopnThenRewind) vnurwd_(&fid, &ier);
  }
  ASSERT_EQ(ier, 0);
  ASSERT_GE(fid, 1);

  // One Uniform 1D Float block of three values, to the current file.
  const float f[5] = {0.0f, 1.0f, 7.0f, 8.0f, 9.0f};
  const int32_t ufid = 0, lengths[1] = {3}, nblk = 1, uniform = 1, ispare[10] = {0}, iatype = 4;
  int32_t status = -9;
  idl_recorder::clear();
  vnf_wf1_(&ufid, f, lengths, &nblk, "TL", "comment", "x", "b", &uniform, ispare, &iatype, &status,
           2, 7, 1, 1);
  EXPECT_EQ(status, c.write_status);
  EXPECT_EQ(sent("VNF_WF1: Error in VNSDSP  3"), c.refused_by_vnsdsp);
  EXPECT_EQ(sent(" % VNF-VNSDSP-003:  Unit in NOT in READ mode"), c.refused_by_vnsdsp);

  int32_t access = -1, datasets = -1, den = 0;
  char lib_name[64];
  ier = 0;
  vngfin_(&fid, &access, lib_name, &datasets, &den, &ier, sizeof lib_name);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(datasets, c.datasets);
  EXPECT_EQ(access, c.made == Made::Vnuopn ? 1 : 2);  // WRITE, or READ/WRITE
}

INSTANTIATE_TEST_SUITE_P(Made, CreateModes, ::testing::ValuesIn(kCases), [](const auto& info) {
  return std::string(info.index == 0   ? "VnuopnAlone"
                     : info.index == 1 ? "VnuopnThenVnurwd"
                                       : "VnfCreate");
});

}  // namespace
