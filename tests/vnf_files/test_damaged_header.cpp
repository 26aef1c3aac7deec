// Header directory addresses that cannot be right: the file is scanned.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vnf_files.h"

namespace {

TEST(DamagedHeader, DirectoryAddressesBeforeTheDataAreScannedOver) {
  // Long integers for -2^31, 0 and 5: none can be a directory address.
  const int words[][3] = {{16386, 0, 0}, {0, 0, 0}, {0, 0, 5}};
  for (const auto& w : words) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dmg-" + std::to_string(getpid()) + ".vnf"))
            .string();
    std::vector<unsigned char> rec(4096, 0);
    auto put = [&](size_t at, int v) {
      rec[2 * at] = static_cast<unsigned char>((v >> 8) & 0xff);
      rec[2 * at + 1] = static_cast<unsigned char>(v & 0xff);
    };
    put(0, -4);
    for (int i = 0; i < 3; ++i) put(static_cast<size_t>(1 + i), w[i]);
    for (size_t i = 4; i < 16; ++i) put(i, -3);
    for (size_t i = 16; i < 2048; ++i) put(i, -2);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(rec.data(), 1, rec.size(), f);
    std::fclose(f);
    int32_t status = 0, ier = 0, count = -1;
    const int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(count, 0);
    ASSERT_GT(fid, 0);
    vnucls_(&fid, &ier);
    EXPECT_EQ(ier, 0);
    std::filesystem::remove(path);
  }
}

}  // namespace
