// File settings for IDL: the current dataset of a file, float precision of
// files and of the default, verbose and debug output, copying datasets
// between two open files, and repairing a file.  Every worker names files by
// user file id (0: the file library's current file) and calls only the file
// library's state, positioning and file routines.
#include <optional>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "srclib/vnf/vnf_data.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_idl_settings.h"
#include "vnf_layer.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

// vnf_copy's own refusals, beside the statuses of the user file table.
constexpr int32_t kCopyFailed = -5;
constexpr int32_t kCopySameFile = -6;
constexpr int32_t kCopyBadDataset = -7;

int32_t open_files() {
  int32_t ier = 0;
  return vngnof_(&ier);
}

// Dataset count of an open file, or the file library's error in ier.
int32_t dataset_count(int32_t fid, int32_t& ier) {
  int32_t access = 0, count = 0, den = 0;
  char name[vnf::kNameLen];
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  return count;
}

// Stores one (user file id, full-precision flag) pair as pair number
// `count` (1-based).  A pair beyond the caller's capacity overwrites the
// last pair, after the line asking for a larger array; an array without room
// for one pair receives nothing.
void store_pair(int32_t* pairs, int32_t capacity, int32_t& count, int32_t ufid, int32_t precision) {
  ++count;
  if (count > capacity) {
    idl_write("% VNF_PREISION: Please increase the size of PRECISION", 1);
    count = capacity < 0 ? 0 : capacity;
  }
  if (count < 1) return;
  pairs[2 * (count - 1)] = ufid;
  pairs[2 * (count - 1) + 1] = precision == vnf::kPrecFull ? 1 : 0;
}

// Queries (negative request) or sets the precision of fid (0: the default);
// returns the current or previous code, 0 after a failure with its line.
bool query_or_set(int32_t fid, int32_t request, int32_t& value) {
  int32_t ier = 0;
  if (request < 0) {
    value = vngfpr_(&fid, &ier);
    if (ier != 0) idl_write("VNF_PRECISION: Error in VNGFPR, ier =" + ftn::I(ier, 3), 1);
  } else {
    const int32_t code = request > 0 ? vnf::kPrecFull : vnf::kPrecReduced;
    value = vnsfpr_(&fid, &code, &ier);
    if (ier != 0) idl_write("VNF_PRECISION: Error in VNSFPR, ier =" + ftn::I(ier, 3), 1);
  }
  return ier == 0;
}

// The first free unit from 8 on that is not `other` (the verbose unit for
// the debug file and the other way round), or -1.  The file library's calls
// run on the caller's status, so an earlier failure makes them refuse.
int32_t free_unit(int32_t other, int32_t& status) {
  int32_t first = 8, last = 99;
  int32_t unit = vng1lu_(&first, &last, &status);
  if (status == 0 && unit == other) {
    first = unit + 1;
    unit = vng1lu_(&first, &last, &status);
  }
  return status == 0 ? unit : -1;
}

void toggle_verbose(int32_t& status) {
  if (vnf::verbose_unit() > 0) {
    const int32_t off = vnf::kUnitOff;
    vnsvrb_(&off, &status);
    return;
  }
  const int32_t unit = free_unit(vnf::debug_unit(), status);
  if (unit < 0) {
    idl_write("VNF_SVRB: Unable to find a valid unit", 1);
    idl_write("            VNF Verbose Mode Not Set", 0);
    status = 2;
    return;
  }
  if (const int err = fio::open_text(unit, "", fio::OpenStatus::Scratch); err != fio::kOpenOk) {
    idl_write("VNF_SVRB: Unable to open scratch file", 1);
    idl_write("            VNF Verbose Mode Not Set", 0);
    status = err;
    return;
  }
  vnsvrb_(&unit, &status);
  // The number alone switches the reporter's output to IDL on.
  fio::close(unit);
}

void toggle_debug(std::string_view name, int32_t& status) {
  if (vnf::debug_unit() > 0) {
    const int32_t old = vnf::debug_unit();
    const int32_t off = vnf::kUnitOff;
    vnsdbg_(&off, &status);
    // A unit the file library still writes its trace to stays open.
    if (vnf::debug_unit() != old) fio::close(old);
    return;
  }
  const int32_t unit = free_unit(vnf::verbose_unit(), status);
  if (unit < 0) {
    idl_write("VNF_SVRB: Unable to find a valid unit", 1);
    idl_write("            VNF Debug Mode Not Set", 0);
    status = 22;
    return;
  }
  // Unknown status: created when absent, written from its start; a file
  // already connected to another unit is refused before anything is lost.
  // A name file_name refuses would write over another file: the system is
  // not asked.
  const std::optional<std::string> path = file_name(name, kUfidNameLen);
  if (const int err =
          path ? fio::open_text(unit, *path, fio::OpenStatus::Unknown) : fio::kSystemError;
      err != fio::kOpenOk) {
    idl_write("VNF_SVRB: Unable to open debug file", 1);
    idl_write("            VNF Debug Mode Not Set", 0);
    idl_write(" File: " + (path ? *path : shown_name(name)), 0);
    status = err;
    return;
  }
  vnsdbg_(&unit, &status);
  if (vnf::debug_unit() != unit) fio::close(unit);
}

}  // namespace
}  // namespace tivlo

using tivlo::idl_write;

TIVLO_API void vnf_setdir_(int32_t* dataset, const int32_t* ufid, int32_t* status) {
  tivlo::no_throw(status, [&] {
    *status = 0;
    tivlo::ResolveTexts texts{"VNF_SETDIR", "VNF_SETDIR: No VNF files are open."};
    texts.set_fil_line = ": Error setting the current file pointer";
    texts.set_fil_only_when_named = true;
    texts.position_line = ": Error in VNSDSP =";
    texts.position_keeps_code = true;
    tivlo::ResolvedFile file;
    *status = tivlo::resolve_file(texts, *ufid, nullptr, tivlo::Position::None, file);
    if (*status != 0) return;
    // Dataset 0 or less asks for the count and leaves the position alone.
    if (*dataset <= 0) {
      *dataset = file.dataset_count;
      return;
    }
    if (*dataset > file.dataset_count) *dataset = file.dataset_count;
    *status = tivlo::position_file(texts, *ufid, file.fid, dataset);
  });
}

TIVLO_API void vnf_precision_(const int32_t* ufid, const int32_t* precision, const int32_t* mode,
                              int32_t* pairs, const int32_t* capacity, int32_t* count) {
  tivlo::no_throw(nullptr, [&] {
    *count = 10;
    const int32_t request = *precision;
    int32_t value = 0;
    if (*mode == 0) {
      // The default precision is reached through user file id 0 even when no
      // file is open: no open-file check, no file information.
      tivlo::ResolveTexts texts{"VNF_PRECISION", {}};
      texts.describe = false;
      tivlo::ResolvedFile file;
      if (tivlo::resolve_file(texts, *ufid, nullptr, tivlo::Position::None, file) != 0) return;
      const int32_t fid = file.fid;
      if (!tivlo::query_or_set(fid, request, value)) return;
      int32_t n = 0;
      tivlo::store_pair(pairs, *capacity, n, tivlo::vnf_data().ufid[fid], value);
      *count = n;
      return;
    }
    int32_t n = 0;
    if ((*mode & 1) != 0) {
      if (!tivlo::query_or_set(0, request, value)) return;
      tivlo::store_pair(pairs, *capacity, n, 0, value);
      *count = n;
    }
    if ((*mode & 2) != 0) {
      for (int fid = 1; fid <= vnf::kMaxFiles; ++fid) {
        const int32_t id = tivlo::vnf_data().ufid[fid];
        if (id == 0) continue;
        if (!tivlo::query_or_set(fid, request, value)) return;
        tivlo::store_pair(pairs, *capacity, n, id, value);
        *count = n;
      }
    }
    *count = n;
  });
}

TIVLO_API void vnf_svrb_(const int32_t* which, int32_t* verbose, int32_t* debug, const char* name,
                         int32_t* status, size_t name_len) {
  tivlo::no_throw(status, [&] {
    *status = 0;
    if (*which == 1 || *which == 3) tivlo::toggle_verbose(*status);
    if (*which == 2 || *which == 3) tivlo::toggle_debug(fstr::view(name, name_len), *status);
    *verbose = vnf::verbose_unit() > 0 ? 1 : 0;
    *debug = vnf::debug_unit() > 0 ? 1 : 0;
  });
}

TIVLO_API void vnf_copy_(const int32_t* in_ufid, const int32_t* out_ufid, const int32_t* list,
                         const int32_t* mode, const int32_t* last, const int32_t* stride,
                         int32_t* status) {
  tivlo::no_throw(status, [&] {
    *status = 0;
    if (tivlo::open_files() < 2) {
      idl_write("VNF_COPY: Copy is not possible.  Less than 2 VNF files are open!", 1);
      *status = tivlo::kNoFileOpen;
      return;
    }
    // Both files are found before either is described: the output's
    // dataset count is the only file information the copy needs.
    tivlo::ResolveTexts texts{"VNF_COPY", {}};
    texts.current = tivlo::ResolveTexts::Current::Report;
    texts.describe = false;
    auto resolve = [&](int32_t ufid, int32_t& fid) {
      tivlo::ResolvedFile file;
      *status = tivlo::resolve_file(texts, ufid, nullptr, tivlo::Position::None, file);
      fid = file.fid;
      return *status == 0;
    };
    int32_t in = 0, out = 0;
    if (!resolve(*in_ufid, in) || !resolve(*out_ufid, out)) return;
    // A file copied onto itself would take each dataset over data still to be
    // copied.
    if (in == out) {
      idl_write("VNF_COPY: Input and output files are the same; nothing is copied", 1);
      *status = tivlo::kCopySameFile;
      return;
    }
    int32_t ier = 0;
    int32_t n = tivlo::dataset_count(out, ier);
    if (ier != 0) {
      idl_write("VNF_COPY: Error in VNGFIN =" + ftn::I(ier, 4), 1);
      *status = tivlo::kInfoFailed;
      return;
    }
    const int32_t in_count = tivlo::dataset_count(in, ier);
    if (ier != 0) {
      idl_write("VNF_COPY: Error in VNGFIN =" + ftn::I(ier, 4), 1);
      *status = tivlo::kInfoFailed;
      return;
    }
    if (*mode < 1) return;
    // Every dataset named must exist before anything is copied, so that a bad
    // entry never leaves a list half copied.
    const int32_t entries = *mode == 1 ? 1 : *mode;
    for (int32_t i = 0; i < entries; ++i) {
      if (list[i] < 1 || list[i] > in_count) {
        idl_write("VNF_COPY: Dataset" + ftn::I(list[i], 5) + " is not in the input file of" +
                      ftn::I(in_count, 5) + " datasets",
                  1);
        *status = tivlo::kCopyBadDataset;
        return;
      }
    }
    auto copy = [&](int32_t first, int32_t to, int32_t step) {
      int32_t end = n + 1;
      vnsdsp_(&out, &end, &ier);
      if (ier != 0) {
        idl_write("VNF_COPY: Error in VNSDSP" + ftn::I(ier, 3), 1);
        *status = tivlo::kPositionFailed;
        return false;
      }
      vnucpy_(&in, &out, &first, &to, &step, &ier);
      if (ier != 0) {
        idl_write("VNF_COPY: Error in VNUCPY" + ftn::I(ier, 3), 1);
        *status = tivlo::kCopyFailed;
        return false;
      }
      // The output's own count, so the next copy lands after this one.
      n = tivlo::dataset_count(out, ier);
      if (ier != 0) {
        idl_write("VNF_COPY: Error in VNGFIN =" + ftn::I(ier, 4), 1);
        *status = tivlo::kInfoFailed;
        return false;
      }
      return true;
    };
    if (*mode == 1) {
      if (!copy(list[0], *last, *stride)) return;
    } else {
      for (int32_t i = 0; i < *mode; ++i)
        if (!copy(list[i], list[i], 1)) return;
    }
    vnuflu_(&out, status);
  });
}

// ---- IDL entry points --------------------------------------------------

namespace {

using tivlo::typed::Flow;
using tivlo::typed::SlotMap;
using tivlo::typed::worker;

// The entries that hand their variables to the worker unchanged.
constexpr SlotMap kPlain[] = {
    {tivlo::Entry::vnf_slsetdir, 3, worker<&vnf_setdir_>(), Flow::In},
    {tivlo::Entry::vnf_slprecision, 6, worker<&vnf_precision_>(), Flow::In},
    {tivlo::Entry::vnf_slcopy, 7, worker<&vnf_copy_>(), Flow::In}};
static_assert(tivlo::typed::well_formed(kPlain));

}  // namespace

IDL_ENTRY(vnf_slsetdir) {
  tivlo::typed::run_entry(kPlain, tivlo::Entry::vnf_slsetdir, argc, argv);
}

IDL_ENTRY(vnf_slprecision) {
  tivlo::typed::run_entry(kPlain, tivlo::Entry::vnf_slprecision, argc, argv);
}

IDL_ENTRY(vnf_slsvrb) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slsvrb, argc)) return;
  tivlo::no_throw(tivlo::arg<int32_t>(argv, 5), tivlo::kNoMemory, [&] {
    const std::string name = tivlo::idl_name_text(argv[3], tivlo::arg<int32_t>(argv, 4));
    vnf_svrb_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1),
              tivlo::arg<int32_t>(argv, 2), name.data(), tivlo::arg<int32_t>(argv, 5), name.size());
  });
}

IDL_ENTRY(vnf_slcopy) {
  tivlo::typed::run_entry(kPlain, tivlo::Entry::vnf_slcopy, argc, argv);
}

IDL_ENTRY(vnf_slrepair) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slrepair, argc)) return;
  tivlo::no_throw(tivlo::arg<int32_t>(argv, 3), tivlo::kNoMemory, [&] {
    const std::string text = tivlo::idl_name_text(argv[0], tivlo::arg<int32_t>(argv, 1));
    // A refused name goes down as no name at all, which names no file: the
    // file library refuses it as it refuses any name of no file (its
    // report, error 3, the dataset count untouched), and the file a cut
    // name would name is never rewritten.
    const std::string used = tivlo::file_name(text, tivlo::kUfidNameLen).value_or(std::string());
    vnurep_(used.data(), tivlo::arg<int32_t>(argv, 3), tivlo::arg<int32_t>(argv, 2), used.size());
  });
}
