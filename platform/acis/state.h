// Layer-internal: the modeller layer's process-wide state, in one block.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/acis/api.h"
#include "platform/acis/entity.h"
#include "platform/acis/outcome.h"

namespace acis::detail {

// The writer state of api_save_entity_list.
struct SaveContext {
  std::string out;
  ENTITY_LIST records;  // top-level entities first, then attributes
  std::string chain;    // identifiers of the record being started
  bool chain_open = false;
};

// The reader state of api_restore_entity_list.
struct RestoreContext {
  const char* p = nullptr;
  const char* end = nullptr;
  std::string next_token();  // empty at the end of the text
  void skip_to_record_end();
};

struct ModellerState {
  bool started = false;
  std::array<bool, static_cast<std::size_t>(Component::count)> components{};
  int block_depth = 0;
  std::vector<ENTITY*> backups;  // roll-back copies made in the open block
  std::unordered_set<const ENTITY*> backed_up;
  int next_type_code = ENTITY_TYPE + 1;
  std::size_t live_bytes = 0;
  std::map<int, std::unique_ptr<DEBUG_LIST>> debug_lists;
  FileInfo file_info;
  SaveContext* save = nullptr;
  RestoreContext* restore = nullptr;
};

// Made on first use and never destroyed, so entities freed at process exit
// still find it.
ModellerState& modeller_state();

}  // namespace acis::detail
