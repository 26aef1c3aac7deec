// A directory held in memory only: entries stored with vndput on a FID
// marked open, so listings and searches can be checked without a file.
#pragma once

#include <string>
#include <vector>

#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"

inline void open_in_memory(int fid, const char* name, const std::vector<std::string>& comments) {
  auto& b = vnf::vnbufm();
  b.access[fid] = vnf::kWrite;
  b.current_den[fid] = 1;
  b.dataset_count[fid] = 0;
  fstr::store(vnf::vnfilc().name[fid].data(), vnf::kNameLen, name);
  for (size_t i = 0; i < comments.size(); ++i) {
    int32_t f = fid, type = 1 + static_cast<int32_t>(i % 9), iatype = 0, length = 40,
            address = 16 + 40 * static_cast<int32_t>(i), ier = 0;
    const std::string label = i % 3 == 2 ? "" : "Label " + std::to_string(i + 1);
    vndput_(&f, &type, &iatype, &length, &address, label.data(), comments[i].data(), &ier,
            label.size(), comments[i].size());
    if (ier != 0) throw std::runtime_error("vndput failed");
  }
}
