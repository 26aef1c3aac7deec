// CLOSEVNF when the close's writes fail (the process's file size limit
// stands in for a full disk): the failure is the status, and the user file
// id, the FID and the unit are given up, so the file can be repaired and
// opened again in the same session.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/vnf_data.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

extern "C" {
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_end_(int, void**);
}

namespace {

namespace fs = std::filesystem;

// Appends an integer dataset of n values at the end of the file.
void append_dataset(int32_t fid, int32_t n) {
  int32_t ier = 0, address = 0, length = 0, count = 0, den = 0;
  char name[64];
  int32_t access = 0;
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  int32_t end = count + 1;
  if (access != vnf::kWrite) vnsdsp_(&fid, &end, &ier);
  const int32_t type = 1, iatype = 0, version = -3, unset = -3;
  int32_t rfu[10];
  for (int32_t& r : rfu) r = -3;
  vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, "", "x", &address, &ier, 0, 1);
  const std::vector<int32_t> values(static_cast<size_t>(n), 7);
  vnwia_(&fid, &n, values.data(), &ier);
  vnwlds_(&fid, &address, &length, &ier);
  vndput_(&fid, &type, &iatype, &length, &address, "", "x", &ier, 0, 1);
  ASSERT_EQ(ier, 0);
}

TEST(FailedClose, ReleasesTheUserFileId) {
  const fs::path dir = fs::temp_directory_path() / ("fclose-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "full.vnf").string();
  {
    int32_t status = 1, ier = 0, count = 0;
    const int32_t fid = vnuopn_(file.data(), &status, &ier, &count, file.size());
    append_dataset(fid, 10);
    vnucls_(&fid, &ier);
    ASSERT_EQ(ier, 0);
  }
  std::string name = fstr::padded(file, 256);
  int32_t ufid = 4, count = 0, status = -1;
  vnf_open_(name.data(), &ufid, &count, &status, name.size());
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ufid, 4);
  int32_t fid = 0;
  for (int f = 1; f <= 20; ++f)
    if (tivlo::vnf_data().ufid[f] == 4) fid = f;
  ASSERT_GT(fid, 0);
  const int32_t unit = vnf::vnbufm().unit[fid];
  append_dataset(fid, 3000);  // the second record, written again by the close

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  vnf_close_(&ufid, &status);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(status, 2);  // VNMIO's "I/O Error on Write"
  EXPECT_EQ(tivlo::vnf_data().ufid[fid], 0);
  int32_t ier = 0;
  EXPECT_EQ(vngnof_(&ier), 0);
  EXPECT_FALSE(fio::connected(unit));

  // The second dataset reached the disk whole before the close: the repair
  // keeps both, and the file opens again under the same id.
  vnurep_(file.data(), &ier, &count, file.size());
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(count, 2);
  name = fstr::padded(file, 256);
  ufid = 4;
  vnf_open_(name.data(), &ufid, &count, &status, name.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ufid, 4);
  EXPECT_EQ(count, 2);
  vnf_end_(0, nullptr);
  idl_recorder::clear();
  fs::remove_all(dir);
}

}  // namespace
