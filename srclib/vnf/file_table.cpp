// User file table and file management for IDL: start and end, open,
// create, close, select, show and describe files by user file id.
#include "srclib/vnf/file_table.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "srclib/vnf/vnf_data.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

constexpr size_t kNameLen = kUfidNameLen;

std::string slot_name(int fid) {
  const auto& n = vnf_data().name[fid];
  return std::string(fstr::trim_right(std::string_view(n.data(), n.size())));
}

void store_slot_name(int fid, std::string_view name) {
  fstr::store(vnf_data().name[fid].data(), kNameLen, name);
}

// The lines shown when a twentieth file is already open.
void list_full_table(std::string_view who, bool with_close_hint) {
  idl_write(std::string(who) + ": Maximum number of files are open", 1);
  idl_write("            A file must be closed before an additional file is opened.", 0);
  if (with_close_hint) idl_write("   (use CLOSEVNF [, FID] )", 1);
  idl_write("Current files are:", 0);
  idl_write("  Fid   File Name", 0);
  idl_write("  ---   ---- ----", 0);
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    idl_write(ftn::I(vnf_data().ufid[fid], 5) + "   " + slot_name(fid), 0);
}

int32_t open_count() {
  int32_t ier = 0;
  return vngnof_(&ier);
}

}  // namespace

// The visible span of a fixed-length text, without changing it.
std::string trimmed(const char* text, size_t len) {
  std::string copy(text, len);
  const int32_t n = strtrim(copy.data(), copy.size());
  return copy.substr(0, static_cast<size_t>(n));
}

std::optional<std::string> file_name(std::string_view text, size_t field) {
  std::string name = trimmed(text.data(), text.size());
  if (name.size() > field || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

std::string shown_name(std::string_view text) {
  std::string name = trimmed(text.data(), text.size());
  std::replace(name.begin(), name.end(), '\0', '?');
  return name;
}

std::string idl_name_text(const void* bytes, const int32_t* length) {
  constexpr size_t kConverted = 2048;  // byt2char's buffer
  std::string text(kConverted, ' ');
  byt2char(bytes, length, text.data(), text.size());
  if (*length > static_cast<int32_t>(kConverted))
    text.append(static_cast<const char*>(bytes) + kConverted,
                static_cast<size_t>(*length) - kConverted);
  return text;
}

namespace {

// Folds the last path component only: folding directory names could reach
// another user's file.
std::string fold_last_component(std::string name, bool upper) {
  const size_t slash = name.rfind('/');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  if (upper)
    upcase(name.data() + from, name.size() - from);
  else
    lowcase(name.data() + from, name.size() - from);
  return name;
}

}  // namespace

int32_t fid_of_ufid(int32_t ufid) {
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    if (vnf_data().ufid[fid] == ufid) return fid;
  return 0;
}

int32_t set_current(int32_t fid) {
  int32_t status = 0;
  const int32_t position = vngfen_(&fid, &status);
  if (status == 0 && position > 0) {
    vnsfil_(&position, &status);
  } else if (status == 0) {
    // Not in the open-file list: the same report as a refused position.
    int32_t bad = 0;
    vnsfil_(&bad, &status);
  }
  if (status != 0) {
    idl_write("VNF_SET_FIL: Error" + ftn::I(status, 4) + " in VNGFEN in obtaining the" +
                  " fen for VNF fid of" + ftn::I(fid, 4),
              1);
  }
  return status;
}

int32_t resolve_file(const ResolveTexts& texts, int32_t ufid, int32_t* dataset, Position where,
                     ResolvedFile& out) {
  const std::string who(texts.worker);
  if (!texts.no_file_line.empty() && open_count() == 0) {
    idl_write(texts.no_file_line, 1);
    return kNoFileOpen;
  }
  int32_t ier = 0;
  int32_t fid = 0;
  if (ufid != 0 || !texts.zero_is_current) {
    fid = fid_of_ufid(ufid);
    if (fid == 0) {
      idl_write(who + std::string(texts.bad_ufid_head) + ftn::I(ufid, 5) +
                    " is not a valid file id." + std::string(texts.bad_ufid_tail),
                1);
      if (!texts.bad_ufid_next.empty()) idl_write(texts.bad_ufid_next, 0);
      return texts.bad_ufid_status;
    }
  } else {
    const int32_t zero = 0;
    fid = vngfid_(&zero, &ier);
    using Current = ResolveTexts::Current;
    if (ier != 0 && texts.current == Current::Report) {
      idl_write(who + ": Error getting current file id. IER =" + ftn::I(ier, 5), 1);
      return ier;
    }
    if (ier != 0 && texts.current == Current::Silent) return ier;
    if (texts.current != Current::Carry) ier = 0;
  }
  out.fid = fid;
  if (texts.describe) {
    vngfin_(&fid, &out.access, out.name, &out.dataset_count, &out.current_den, &ier,
            sizeof out.name);
    if (ier != 0) {
      if (!texts.info_line.empty())
        idl_write(who + std::string(texts.info_line) + ftn::I(ier, 4), 1);
      return kInfoFailed;
    }
  }
  if (dataset != nullptr) {
    if (*dataset == 0) *dataset = out.current_den;
    if (*dataset > out.dataset_count) *dataset = out.dataset_count;
  }
  switch (where) {
    case Position::None:
      return 0;
    case Position::CurrentOnly:
      return position_file(texts, ufid, fid, nullptr);
    case Position::Dataset:
      return position_file(texts, ufid, fid, dataset != nullptr ? dataset : &out.current_den);
    case Position::EndOfData: {
      const int32_t end_of_data = out.dataset_count + 1;
      return position_file(texts, ufid, fid, &end_of_data);
    }
  }
  return 0;
}

int32_t position_file(const ResolveTexts& texts, int32_t ufid, int32_t fid, const int32_t* den) {
  const std::string who(texts.worker);
  if (!texts.set_fil_line.empty() && !(texts.set_fil_only_when_named && ufid == 0)) {
    if (int32_t s = set_current(fid); s != 0) {
      std::string line = who + std::string(texts.set_fil_line);
      if (texts.set_fil_ufid_width > 0) line += ftn::I(ufid, texts.set_fil_ufid_width);
      idl_write(line, 1);
      return s;
    }
  }
  if (den == nullptr) return 0;
  int32_t ier = 0;
  vnsdsp_(&fid, den, &ier);
  if (ier != 0) {
    idl_write(who + std::string(texts.position_line) + ftn::I(ier, 3), 1);
    return texts.position_keeps_code ? ier : kPositionFailed;
  }
  return 0;
}

}  // namespace tivlo

using tivlo::idl_write;
using tivlo::vnf_data;

TIVLO_API int32_t vnf_minvalu_(const int32_t* a, const int32_t* b, int32_t* result) {
  *result = std::min(*a, *b);
  return *result;
}

TIVLO_API void vnf_get_fid_(const int32_t* ufid, int32_t* fid, const int32_t* /*table*/,
                            const int32_t* /*table_length*/) {
  // The search always runs over the 20-slot table of the layer.
  *fid = tivlo::fid_of_ufid(*ufid);
}

TIVLO_API void vnf_set_fil_(const int32_t* fid, int32_t* status) {
  tivlo::no_throw(status, [&] { *status = tivlo::set_current(*fid); });
}

// Gives FID fid (1..20) a user file id: the table's part of vnf_get_ufid_,
// which vnf_open and vnf_create call after storing the name they opened.
static void assign_ufid(int32_t fid, int32_t* ufid) {
  auto& d = vnf_data();
  d.ufid[fid] = 0;
  bool refused = false;
  int32_t candidate = *ufid;
  // Negative ids are never handed out: vnf_close reads them as "the current
  // file", so such a file could not be closed by its id.
  if (candidate < 0) {
    refused = true;
    candidate = 1;
  }
  const bool requested = candidate != 0 && !refused;
  if (candidate == 0) candidate = 1;
  bool first_try = requested;
  while (true) {
    if (tivlo::fid_of_ufid(candidate) == 0) {
      d.ufid[fid] = candidate;
      if (refused)
        idl_write("VNF_GET_UFID: Assigned a default file id of" + ftn::I(candidate, 5), 1);
      *ufid = candidate;
      return;
    }
    if (first_try) {
      idl_write("VNF_GET_UFID: Unable to use file id of" + ftn::I(candidate, 5), 1);
      refused = true;
      first_try = false;
      candidate = 1;
      continue;
    }
    ++candidate;
  }
}

static void vnf_get_ufid_body(const int32_t* fid, int32_t* ufid) {
  if (!vnf::valid_fid(*fid)) return;
  // The slot is named as the file library opened the file, so a file opened
  // with vnuopn_ and registered here is listed under its name.  A name the
  // table cannot hold whole, or one not known in full, leaves it blank: a
  // cut name could be another file's.  The name is had before the table
  // changes.
  if (!vnf::file_closed(*fid)) {
    const std::string opened = vnf::opened_name(*fid);
    tivlo::store_slot_name(*fid, opened.size() <= tivlo::kNameLen ? opened : std::string_view());
  }
  assign_ufid(*fid, ufid);
}

TIVLO_API void vnf_get_ufid_(const int32_t* fid, int32_t* ufid) {
  tivlo::no_throw(nullptr, [&] { vnf_get_ufid_body(fid, ufid); });
}

static void vnf_end_body() {
  if (tivlo::open_count() == 0) return;
  int32_t ier = 0, all = 0;
  vnucls_(&all, &ier);
  // Only the files that really closed give up their ids.
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    if (vnf::file_closed(fid)) vnf_data().ufid[fid] = 0;
}

TIVLO_API void vnf_end_(int /*argc*/, void** /*argv*/) {
  tivlo::no_throw(nullptr, [] { vnf_end_body(); });
}

// A file a worker has opened but not yet handed to its caller: when the
// rest of the work fails (a message or a name that could not be had), the
// file is closed again and gives up its user id, so the caller's -12 does
// not leave a file open under an id it never learned.
class OpenUntilHandedOver {
 public:
  explicit OpenUntilHandedOver(int32_t fid) : fid_(fid) {}
  OpenUntilHandedOver(const OpenUntilHandedOver&) = delete;
  OpenUntilHandedOver& operator=(const OpenUntilHandedOver&) = delete;
  ~OpenUntilHandedOver() {
    if (fid_ == 0) return;
    int32_t ier = 0;
    vnucls_(&fid_, &ier);
    if (vnf::file_closed(fid_)) vnf_data().ufid[fid_] = 0;
  }
  void handed_over() { fid_ = 0; }

 private:
  int32_t fid_;
};

static void vnf_open_body(char* name, int32_t* ufid, int32_t* count, int32_t* status,
                          size_t name_len) {
  *status = 0;
  if (tivlo::open_count() >= vnf::kMaxFiles) {
    tivlo::list_full_table("VNF_OPEN", true);
    *status = tivlo::kTableFull;
    return;
  }
  // A name that does not fit the name field, or holds a NUL, is not cut to
  // the part that does, which could name another file: it is reported as
  // not found, in full.
  const std::optional<std::string> given =
      tivlo::file_name(fstr::view(name, name_len), tivlo::kNameLen);
  const std::string base = given.value_or(std::string());
  const int32_t L = static_cast<int32_t>(base.size());
  std::string chosen;
  std::string tried = given ? base : tivlo::shown_name(fstr::view(name, name_len));
  if (L > 0) {
    // A trial with an extension may outgrow the name field; the file table
    // could only keep it cut, so it is not tried.
    auto exists = [&](const std::string& n) {
      tried = n;
      if (n.size() > tivlo::kNameLen || !fio::is_regular_file(n)) return false;
      chosen = n;
      return true;
    };
    std::string with_ext;
    int32_t len = L;
    if (base.back() == '.') {
      with_ext = base + "vnf";
      len = L - 1;
    } else {
      with_ext = base + ".vnf";
    }
    const std::string upper = tivlo::fold_last_component(base, true);
    const std::string upper_ext = upper.substr(0, static_cast<size_t>(len)) + ".VNF";
    exists(base) || exists(with_ext) || exists(tivlo::fold_last_component(base, false)) ||
        exists(upper) || exists(upper_ext) || exists(tivlo::fold_last_component(upper_ext, false));
  }
  if (chosen.empty()) {
    idl_write("VNF_OPEN: File: " + tried + " does not exist", 1);
    *status = tivlo::kFileNotFound;
    return;
  }
  *count = 0;
  const int32_t rw = 2;
  const int32_t fid = vnuopn_(chosen.data(), &rw, status, count, chosen.size());
  if (*status != 0 || fid <= 0) {
    if (*status == 0) *status = -fid;
    idl_write("VNF_OPEN: Error opening file - VNUOPN error status =" + ftn::I(*status, 5), 1);
    idl_write(" File: " + chosen, 0);
    return;
  }
  OpenUntilHandedOver opened(fid);
  vnf_data().open_mode[fid] = 2;
  tivlo::store_slot_name(fid, chosen);
  assign_ufid(fid, ufid);
  fstr::store(name, name_len, chosen);
  idl_write("VNF_OPEN: File opened with FID =" + ftn::I(*ufid, 5), 1);
  idl_write(" File: " + chosen, 0);
  opened.handed_over();
}

TIVLO_API void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status,
                         size_t name_len) {
  tivlo::no_throw(status, [&] { vnf_open_body(name, ufid, count, status, name_len); });
}

static void vnf_create_body(char* name, int32_t* ufid, int32_t* status, size_t name_len) {
  *status = 0;
  if (tivlo::open_count() >= vnf::kMaxFiles) {
    tivlo::list_full_table("VNF_CREATE", false);
    *status = tivlo::kTableFull;
    return;
  }
  tivlo::strtrim(name, name_len);
  const std::optional<std::string> given =
      tivlo::file_name(fstr::view(name, name_len), tivlo::kNameLen);
  if (!given) {
    // Cutting the name (at the field or at a NUL) would create a file of
    // another name: the create fails as an open of the file would.
    *status = tivlo::kNameTooLong;
    idl_write("VNF_CREATE: Error creating file - VNUOPN error status =" + ftn::I(*status, 5), 1);
    idl_write(" File: " + tivlo::shown_name(fstr::view(name, name_len)), 0);
    return;
  }
  const std::string& chosen = *given;
  std::array<char, tivlo::kNameLen> buf;
  fstr::store(buf.data(), buf.size(), chosen);
  int32_t count = 0;
  const int32_t create = 1;
  const int32_t fid = vnuopn_(buf.data(), &create, status, &count, buf.size());
  if (*status != 0 || fid <= 0) {
    if (*status == 0) *status = -fid;
    idl_write("VNF_CREATE: Error creating file - VNUOPN error status =" + ftn::I(*status, 5), 1);
    idl_write(" File: " + chosen, 0);
    return;
  }
  OpenUntilHandedOver opened(fid);
  vnf_data().open_mode[fid] = 2;
  tivlo::store_slot_name(fid, chosen);
  assign_ufid(fid, ufid);
  int32_t rewind_status = 0;
  vnurwd_(&fid, &rewind_status);
  idl_write("VNF_CREATE: File created with FID =" + ftn::I(*ufid, 5), 1);
  idl_write(" File: " + chosen, 0);
  *status = tivlo::set_current(fid);
  opened.handed_over();
  // A file that could not be turned to READ/WRITE is not ready for use.
  if (rewind_status != 0) *status = rewind_status;
}

TIVLO_API void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len) {
  tivlo::no_throw(status, [&] { vnf_create_body(name, ufid, status, name_len); });
}

static void vnf_close_body(const int32_t* ufid, int32_t* status) {
  *status = 0;
  int32_t fid = 0;
  if (*ufid < 0 && tivlo::open_count() > 0) {
    const int32_t zero = 0;
    int32_t ier = 0;
    fid = vngfid_(&zero, &ier);
    if (ier != 0) fid = -1;
  } else if (*ufid > 0) {
    fid = tivlo::fid_of_ufid(*ufid);
    if (fid == 0) {
      idl_write("VNF_CLOSE: No files are open with a fid of" + ftn::I(*ufid, 5), 1);
      return;
    }
  }
  if (tivlo::open_count() == 0) {
    idl_write("VNF_CLOSE: No VNF files are open", 1);
    return;
  }
  if (fid < 0) return;
  vnucls_(&fid, status);
  for (int f = 1; f <= vnf::kMaxFiles; ++f) {
    if ((fid == 0 || f == fid) && vnf::file_closed(f)) vnf_data().ufid[f] = 0;
  }
}

TIVLO_API void vnf_close_(const int32_t* ufid, int32_t* status) {
  tivlo::no_throw(status, [&] { vnf_close_body(ufid, status); });
}

static void vnf_set_body(const int32_t* ufid, int32_t* status) {
  *status = 0;
  // Id 0 is a table entry like any other here, and the file is only made
  // current.
  static const tivlo::ResolveTexts texts = [] {
    tivlo::ResolveTexts t{"VNF_SET", {}};
    t.zero_is_current = false;
    t.describe = false;
    t.set_fil_line = ": Error setting file pointer to fid of";
    t.set_fil_ufid_width = 4;
    return t;
  }();
  tivlo::ResolvedFile file;
  *status = tivlo::resolve_file(texts, *ufid, nullptr, tivlo::Position::CurrentOnly, file);
}

TIVLO_API void vnf_set_(const int32_t* ufid, int32_t* status) {
  tivlo::no_throw(status, [&] { vnf_set_body(ufid, status); });
}

static void vnf_show_body(int32_t* current_ufid, int32_t* ufids, char* names, int32_t* count,
                          int32_t* names_length, const int32_t* quiet) {
  *current_ufid = 0;
  const bool loud = *quiet == 0;
  if (tivlo::open_count() == 0) {
    if (loud) idl_write("VNF_SHOW: No VNF files are open", 1);
    *count = 0;
    *names_length = 0;
    return;
  }
  // names holds the capacity's bytes, whatever its hidden length says: a
  // Fortran array of names comes with the length of one element.
  const int32_t capacity = *count;
  const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  const int32_t zero = 0;
  int32_t ier = 0;
  const int32_t current = vngfid_(&zero, &ier);
  if (loud) {
    idl_write("  FID  Current  File Name", 0);
    idl_write("  ---  -------  ---------", 0);
  }
  int32_t n = 0;
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid) {
    const int32_t id = vnf_data().ufid[fid];
    if (id == 0) continue;
    ufids[n] = id;
    // Names go into fields of the name length, as far as the capacity
    // reaches.
    const size_t at = static_cast<size_t>(n) * tivlo::kNameLen;
    if (at < room) {
      const auto& src = vnf_data().name[fid];
      fstr::store(names + at, std::min(tivlo::kNameLen, room - at),
                  std::string_view(src.data(), src.size()));
    }
    const bool is_current = fid == current;
    if (is_current) *current_ufid = id;
    if (loud)
      idl_write(
          ftn::I(id, 5) + "  " + (is_current ? " ===>>" : "      ") + "   " + tivlo::slot_name(fid),
          0);
    ++n;
  }
  *count = n;
  *names_length = std::min<int32_t>(static_cast<int32_t>(tivlo::kNameLen) * n, capacity);
}

TIVLO_API void vnf_show_(int32_t* current_ufid, int32_t* ufids, char* names, int32_t* count,
                         int32_t* names_length, const int32_t* quiet, size_t /*names_len*/) {
  tivlo::no_throw(nullptr,
                  [&] { vnf_show_body(current_ufid, ufids, names, count, names_length, quiet); });
}

static void vnf_getinfo_body(int32_t* ufid, char* name, int32_t* count, int32_t* current_dataset,
                             int32_t* current_flag, int32_t* index, int32_t* open, int32_t* status,
                             size_t name_len) {
  *current_flag = 0;
  *status = 0;
  *open = tivlo::open_count();
  fstr::store(name, name_len, "");
  if (*open == 0) return;
  auto refuse = [&](const char* text) {
    fstr::store(name, name_len, text);
    *count = 0;
    *current_dataset = 0;
    *status = 1;
  };
  int32_t fid = 0;
  if (*index >= 0) {
    if (*ufid < 1 || *ufid > vnf::kMaxFiles) return refuse(" ***** Invalid file id *****");
    fid = *ufid;
    while (fid <= vnf::kMaxFiles && vnf_data().ufid[fid] == 0) ++fid;
    if (fid > vnf::kMaxFiles) {
      *ufid = 0;
      return refuse(" ***** NO more valid files *****");
    }
    *ufid = vnf_data().ufid[fid];
    int32_t next = fid + 1;
    while (next <= vnf::kMaxFiles && vnf_data().ufid[next] == 0) ++next;
    *index = next > vnf::kMaxFiles ? 0 : next;
  } else {
    // Id 0 marks a free slot; it names no file.
    fid = *ufid == 0 ? 0 : tivlo::fid_of_ufid(*ufid);
    if (fid == 0) {
      refuse(" ***** NOT a valid user file ID *****");
      *current_flag = -1;
      return;
    }
  }
  int32_t access = 0, ier = 0;
  char lib_name[64];
  vngfin_(&fid, &access, lib_name, count, current_dataset, &ier, sizeof lib_name);
  const int32_t zero = 0;
  int32_t ier2 = 0;
  *current_flag = vngfid_(&zero, &ier2) == fid ? 1 : 0;
  const auto& n = vnf_data().name[fid];
  fstr::store(name, name_len, std::string_view(n.data(), n.size()));
}

TIVLO_API void vnf_getinfo_(int32_t* ufid, char* name, int32_t* count, int32_t* current_dataset,
                            int32_t* current_flag, int32_t* index, int32_t* open, int32_t* status,
                            size_t name_len) {
  tivlo::no_throw(status, [&] {
    vnf_getinfo_body(ufid, name, count, current_dataset, current_flag, index, open, status,
                     name_len);
  });
}

// ---- IDL entry points --------------------------------------------------

// Names come in whole (idl_name_text), so that the workers see a name
// longer than their name field and refuse it.
IDL_ENTRY(vnf_slopen) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slopen, argc)) return;
  auto* length = tivlo::arg<int32_t>(argv, 2);
  auto* status = tivlo::arg<int32_t>(argv, 4);
  // The name's copy is the entry's own allocation: the worker's boundary
  // does not cover it.
  tivlo::no_throw(status, tivlo::kNoMemory, [&] {
    std::string text = tivlo::idl_name_text(argv[0], length);
    vnf_open_(text.data(), tivlo::arg<int32_t>(argv, 1), tivlo::arg<int32_t>(argv, 3), status,
              text.size());
    tivlo::char2byt(argv[0], length, text.data(), text.size());
  });
}

IDL_ENTRY(vnf_slcreate) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slcreate, argc)) return;
  auto* status = tivlo::arg<int32_t>(argv, 2);
  tivlo::no_throw(status, tivlo::kNoMemory, [&] {
    std::string text = tivlo::idl_name_text(argv[0], tivlo::arg<int32_t>(argv, 3));
    vnf_create_(text.data(), tivlo::arg<int32_t>(argv, 1), status, text.size());
  });
}

// vnf_slclose and vnf_slset hand their two variables to the worker unchanged.
constexpr tivlo::typed::SlotMap kPlain[] = {
    {tivlo::Entry::vnf_slclose, 2, tivlo::typed::worker<&vnf_close_>(), tivlo::typed::Flow::In},
    {tivlo::Entry::vnf_slset, 2, tivlo::typed::worker<&vnf_set_>(), tivlo::typed::Flow::In}};
static_assert(tivlo::typed::well_formed(kPlain));

IDL_ENTRY(vnf_slclose) {
  tivlo::typed::run_entry(kPlain, tivlo::Entry::vnf_slclose, argc, argv);
}

IDL_ENTRY(vnf_slset) {
  tivlo::typed::run_entry(kPlain, tivlo::Entry::vnf_slset, argc, argv);
}

IDL_ENTRY(vnf_slshow) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slshow, argc)) return;
  static std::array<char, tivlo::kNameLen * vnf::kMaxFiles> names;
  int32_t names_length = 0;
  vnf_show_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1), names.data(),
            tivlo::arg<int32_t>(argv, 3), &names_length, tivlo::arg<int32_t>(argv, 4),
            names.size());
  if (names_length > 0) tivlo::char2byt(argv[2], &names_length, names.data(), names.size());
}

IDL_ENTRY(vnf_slgetinfo) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slgetinfo, argc)) return;
  std::array<char, 2048> name;
  vnf_getinfo_(tivlo::arg<int32_t>(argv, 0), name.data(), tivlo::arg<int32_t>(argv, 2),
               tivlo::arg<int32_t>(argv, 3), tivlo::arg<int32_t>(argv, 4),
               tivlo::arg<int32_t>(argv, 5), tivlo::arg<int32_t>(argv, 6),
               tivlo::arg<int32_t>(argv, 7), name.size());
  tivlo::char2byt(argv[1], tivlo::arg<int32_t>(argv, 8), name.data(), name.size());
}
