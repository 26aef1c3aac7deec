// Reading datasets for IDL in two calls: vnf_read finds a dataset (by
// number or by a comment search), reads all of it into the layer's fixed
// buffers and returns its header, sizes and labels; read_arrays then copies
// one block's data and grid out.  The buffers hold the last dataset read
// until the next vnf_read.  get_dset is the comment search for IDL.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_list.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

constexpr int kBlocks = 20;
constexpr int kAxis = 3000;
constexpr int kData = 120000;
constexpr int kPart = 40000;
constexpr int kLabel = 96;
constexpr int kOutLabel = 240;
constexpr int kScratchUnit = 4;

struct BlockInfo {
  int32_t n[3];
  int32_t spare[5];
  int32_t gexp, dexp;
  int32_t loc[3];  // x, y, z grid positions (1-based)
  int32_t data_loc, count;
  float origin[3], spacing[3];
};

// The read buffers, process-wide and static: a read allocates nothing.
struct ReadBuffers {
  std::array<float, kData> data;
  std::array<float, kAxis> x, y, z;
  std::array<float, 12000> ngd_grid;
  std::array<BlockInfo, kBlocks> blocks;
  char labels[kBlocks][4][kLabel];  // x, y, z, block
  char dim_labels[4][kLabel];
  char att_labels[6][kLabel];
  char tlabel[kLabel], comment[kLabel];
  int32_t type = 0;  // 0: nothing readable in the buffers
  int32_t iatype = 0, nblk = 0, block = 1;
  int32_t ndim = 0, natt = 0, nvert = 0, total = 0;
  int32_t ngd_dims[4];
  int32_t ifl_counts[3];
  int32_t ifl_float_exp[3000];
};
ReadBuffers g_read;

// The four-character type names used in the exponent warnings.
const char* short_name(int32_t type) {
  switch (type) {
    case 1:
      return "UF3 ";
    case 2:
      return "UF1 ";
    case 3:
      return "NF3 ";
    case 4:
      return "NV3 ";
    case 5:
      return "VTX ";
    case 6:
      return "IFL ";
    case 7:
      return "NGD ";
    case 8:
      return "NG3 ";
    default:
      return "    ";
  }
}

void reset_tables() {
  for (auto& b : g_read.blocks) {
    b = BlockInfo{};
    b.n[0] = b.n[1] = b.n[2] = 1;
  }
  std::memset(g_read.labels, ' ', sizeof g_read.labels);
  std::memset(g_read.dim_labels, ' ', sizeof g_read.dim_labels);
  std::memset(g_read.att_labels, ' ', sizeof g_read.att_labels);
  g_read.nblk = 1;
  g_read.ndim = g_read.natt = g_read.nvert = g_read.total = 0;
}

void store_out(char* dst, size_t len, const char* src) {
  fstr::store(dst, len, std::string_view(src, kLabel));
}

}  // namespace
}  // namespace tivlo

using tivlo::g_read;
using tivlo::idl_write;

TIVLO_API void print_offset_(const char* type_name, const int32_t* block, const int32_t* exponent,
                             size_t type_len) {
  idl_write("VNF_READ: WARNING-Non zero grid offset value", 1);
  idl_write(std::string(10, ' ') + fstr::padded(fstr::view(type_name, type_len), 4) +
                "data at block" + ftn::I(*block, 3) + " has a power of 10 offset of" +
                ftn::I(*exponent, 5),
            0);
}

namespace tivlo {
namespace {

void warn_exponent(int32_t type, int32_t block, int32_t exponent) {
  if (exponent == 0) return;
  print_offset_(short_name(type), &block, &exponent, 4);
}

// Reads the dataset at the file's current position into the buffers with
// the reader of its type.  Returns the reader's flag, or -11 for a type this
// layer does not read, or -6 for counts it cannot hold.
int32_t read_body(int32_t fid, int32_t den, int32_t type, int32_t version, int32_t* dims_out,
                  int32_t* ndim_out, int32_t* natt_out) {
  ReadBuffers& R = g_read;
  int32_t ier = 0;
  const int32_t mode = 0, small = 0, nblocks = kBlocks;
  char* L = &R.labels[0][0][0];
  const size_t n = kLabel;
  auto pos = [&] { vnsdsp_(&fid, &den, &ier); };
  int32_t nx[kBlocks], ny[kBlocks], nz[kBlocks], sp[5 * kBlocks], gexp[kBlocks], dexp[kBlocks];
  int32_t xl[kBlocks], yl[kBlocks], zl[kBlocks], loc[kBlocks], cnt[kBlocks];
  float x0[kBlocks], dx[kBlocks], y0[kBlocks], dy[kBlocks], z0[kBlocks], dz[kBlocks];
  char lab[4][kBlocks * kLabel];
  std::memset(lab, ' ', sizeof lab);
  int32_t ia = 0;
  const int32_t axis = kAxis, data = kData, part = kPart;
  auto save_blocks = [&](bool uniform, bool grids) {
    for (int b = 0; b < std::min(R.nblk, kBlocks); ++b) {
      BlockInfo& B = R.blocks[static_cast<size_t>(b)];
      B.n[0] = nx[b];
      B.n[1] = uniform && type == 2 ? 1 : ny[b];
      B.n[2] = uniform && type == 2 ? 1 : nz[b];
      std::copy(sp + 5 * b, sp + 5 * b + 5, B.spare);
      B.gexp = gexp[b];
      B.dexp = (type == 8) ? 0 : dexp[b];
      if (grids) {
        B.loc[0] = xl[b], B.loc[1] = yl[b], B.loc[2] = zl[b];
      }
      if (type != 8) {
        B.data_loc = loc[b];
        B.count = (type == 2) ? nx[b] : cnt[b];
      }
      if (uniform) {
        B.origin[0] = x0[b], B.spacing[0] = dx[b];
        if (type == 1)
          B.origin[1] = y0[b], B.spacing[1] = dy[b], B.origin[2] = z0[b], B.spacing[2] = dz[b];
      }
      for (int k = 0; k < 4; ++k) std::memcpy(L + (b * 4 + k) * n, lab[k] + b * n, n);
    }
  };
  switch (type) {
    case 1:
      vnruf3_(&fid, &mode, &small, &nblocks, &data, &ia, R.tlabel, R.comment, &R.nblk, nx, ny, nz,
              sp, x0, dx, y0, dy, z0, dz, gexp, lab[0], lab[1], lab[2], lab[3], loc, cnt,
              R.data.data(), dexp, &ier, n, n, n, n, n, n);
      if (ier == 0) save_blocks(true, false);
      *ndim_out = 3;
      break;
    case 2:
      vnruf1_(&fid, &mode, &small, &nblocks, &data, &ia, R.tlabel, R.comment, &R.nblk, nx, sp, x0,
              dx, gexp, lab[0], lab[3], loc, R.data.data(), dexp, &ier, n, n, n, n);
      if (ier == 0) save_blocks(true, false);
      *ndim_out = 1;
      break;
    case 3:
      vnrnf3_(&fid, &mode, &small, &nblocks, &axis, &axis, &axis, &data, &ia, R.tlabel, R.comment,
              &R.nblk, nx, ny, nz, sp, R.x.data(), R.y.data(), R.z.data(), gexp, lab[0], lab[1],
              lab[2], lab[3], xl, yl, zl, loc, cnt, R.data.data(), dexp, &ier, n, n, n, n, n, n);
      if (ier == 0) save_blocks(false, true);
      *ndim_out = 3;
      break;
    case 4:
      vnrnv3_(&fid, &mode, &small, &nblocks, &axis, &axis, &axis, &part, &ia, R.tlabel, R.comment,
              &R.nblk, nx, ny, nz, sp, R.x.data(), R.y.data(), R.z.data(), gexp, lab[0], lab[1],
              lab[2], lab[3], xl, yl, zl, loc, cnt, R.data.data(), R.data.data() + kPart,
              R.data.data() + 2 * kPart, dexp, &ier, n, n, n, n, n, n);
      if (ier == 0) save_blocks(false, true);
      *ndim_out = 3;
      break;
    case 8: {
      int32_t spare_cap = 5, spare_count = 0;
      vnrng3_(&fid, &small, &nblocks, &part, &part, &part, &spare_cap, &ia, R.tlabel, R.comment,
              &R.nblk, nx, ny, nz, &spare_count, sp, R.data.data(), R.data.data() + kPart,
              R.data.data() + 2 * kPart, gexp, lab[0], lab[1], lab[2], lab[3], xl, yl, zl, &ier, n,
              n, n, n, n, n);
      if (ier == 0) save_blocks(false, true);
      break;
    }
    case 5: {
      // First pass: the counts, without reading values.
      int32_t addr_mode = 2, dcap = 4, acap = 6, cap = kData, nv = 0, caddr = 0, aaddr[6], aexp[6],
              cexp = 0;
      int32_t rsp[5];
      float dummy[1];
      vnrvtx_(&fid, &addr_mode, &small, &dcap, &acap, &cap, &cap, &R.ndim, &R.natt, &R.nvert, &nv,
              &ia, R.tlabel, R.comment, rsp, &R.dim_labels[0][0], &R.att_labels[0][0], dummy, &cexp,
              dummy, aexp, &caddr, aaddr, &ier, n, n, n, n);
      if (ier != 0) break;
      // Second pass in mode 1, so that the attributes follow one another
      // right after the coordinates.
      pos();
      if (ier != 0) break;
      const int64_t coords = static_cast<int64_t>(R.ndim) * R.nvert;
      const int32_t ccap = static_cast<int32_t>(std::min<int64_t>(coords, kData));
      const int32_t rest = kData - ccap;
      const int32_t read_mode = 1;
      vnrvtx_(&fid, &read_mode, &small, &dcap, &acap, &ccap, &rest, &R.ndim, &R.natt, &R.nvert, &nv,
              &ia, R.tlabel, R.comment, rsp, &R.dim_labels[0][0], &R.att_labels[0][0],
              R.data.data(), &cexp, R.data.data() + ccap, aexp, &caddr, aaddr, &ier, n, n, n, n);
      if (ier != 0) break;
      std::copy(rsp, rsp + 5, R.blocks[0].spare);
      if (nv != R.nvert) idl_write(" Not all the vertex data was returned", 1);
      R.nvert = nv;
      warn_exponent(type, 1, cexp);
      for (int k = 0; k < R.natt; ++k) warn_exponent(type, 1, aexp[k]);
      R.blocks[0].data_loc = ccap + 1;
      *ndim_out = R.ndim;
      *natt_out = R.natt;
      break;
    }
    case 6: {
      int32_t icap = kPart, fcap = kAxis, acap = kData - kPart - kAxis, ecap = kAxis, aexp = 0;
      vnrifl_(&fid, &small, &icap, &fcap, &acap, &ecap, &R.ifl_counts[0], &R.ifl_counts[1],
              &R.ifl_counts[2], &ia, R.tlabel, R.comment, reinterpret_cast<int32_t*>(R.data.data()),
              R.data.data() + kPart, R.ifl_float_exp, R.data.data() + kPart + kAxis, &aexp, &ier, n,
              n);
      if (ier != 0) break;
      int32_t fexp = 0;
      for (int i = 0; i < std::min(R.ifl_counts[1], kAxis); ++i)
        fexp = std::max(fexp, R.ifl_float_exp[i]);
      warn_exponent(type, 1, fexp);
      warn_exponent(type, 1, aexp);
      break;
    }
    case 7: {
      int32_t dcap = 4, acap = 6, gcap = 12000, spcap = 100, spn = 0, prod = 0, gexp7 = 0,
              dexp7 = 0;
      int32_t spares[100], exps[6], dims[4] = {0, 0, 0, 0};
      int64_t product = 1;
      for (int k = 0; k < *ndim_out; ++k) product *= std::max(dims_out[k], 0);
      if (product * std::max(*natt_out, 1) > kData) return -6;
      int32_t ld = static_cast<int32_t>(product);
      vnrngd_(&fid, &small, &dcap, &acap, &gcap, &ld, &spcap, &ia, R.tlabel, R.comment, &R.ndim,
              &R.natt, dims, &prod, &spn, spares, &R.dim_labels[0][0], &R.att_labels[0][0],
              R.ngd_grid.data(), &gexp7, R.data.data(), &dexp7, exps, &ier, n, n, n, n);
      if (ier != 0) break;
      std::copy(dims, dims + 4, R.ngd_dims);
      for (int k = R.ndim; k < 4; ++k) R.ngd_dims[k] = 0;
      R.total = R.natt * prod;
      warn_exponent(type, 1, gexp7);
      warn_exponent(type, 1, dexp7);
      *ndim_out = R.ndim;
      *natt_out = R.natt;
      break;
    }
    default:
      return -11;
  }
  (void)version;
  if (ier == 0 && (type <= 4 || type == 8)) {
    for (int b = 0; b < R.nblk; ++b) {
      warn_exponent(type, b + 1, R.blocks[static_cast<size_t>(b)].gexp);
      warn_exponent(type, b + 1, R.blocks[static_cast<size_t>(b)].dexp);
    }
  }
  R.iatype = ia;
  return ier;
}

}  // namespace
}  // namespace tivlo

static void vnf_read_body(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search,
                          char* tlabel, char* comment, char* l7, char* l8, char* l9, char* l10,
                          char* l11, char* l12, char* l13, char* l14, char* l15, char* l16,
                          char* l17, char* fname, int32_t* iatype, int32_t* type, int32_t* spare,
                          int32_t* nblk, int32_t* sizes, int32_t* ndim, int32_t* natt,
                          int32_t* nvert, int32_t* status, size_t search_len, size_t tlabel_len,
                          size_t comment_len, size_t l7_len, size_t l8_len, size_t l9_len,
                          size_t l10_len, size_t l11_len, size_t l12_len, size_t l13_len,
                          size_t l14_len, size_t l15_len, size_t l16_len, size_t l17_len,
                          size_t fname_len) {
  auto& R = g_read;
  *status = 0;
  // Whatever happens now, the buffers no longer describe a dataset that a
  // following read_arrays could hand out as this one.
  R.type = 0;
  int32_t blk = *block == 0 ? 1 : *block;
  std::string pattern;
  const bool blank = fstr::trim_right(fstr::view(search, search_len)).empty();
  bool reread = blank && *dataset == -1;
  if (!blank) {
    tivlo::strtrim(search, search_len);
    tivlo::upcase(search, search_len);
    const std::string_view s = fstr::trim_right(fstr::view(search, search_len));
    if (s == "R")
      reread = true;
    else
      pattern = std::string(s.substr(0, 60));
  }
  if (reread) {
    idl_write("VNF_READ: No valid data for REREAD", 1);
    *status = 1;
    return;
  }
  if (blk < 1 || blk > tivlo::kBlocks) {
    idl_write("VNF_READ: Cannot read block" + ftn::I(blk, 2) + ", only" +
                  ftn::I(tivlo::kBlocks, 2) + " blocks",
              1);
    *status = -6;
    return;
  }
  int32_t ier = 0;
  if (vngnof_(&ier) == 0) {
    idl_write("VNF_READ: Read is not possible.  No VNF files are open.", 1);
    *status = tivlo::kNoFileOpen;
    return;
  }
  int32_t fid = 0;
  if (*ufid != 0) {
    fid = tivlo::fid_of_ufid(*ufid);
    if (fid == 0) {
      idl_write("VNF_READ:" + ftn::I(*ufid, 5) + " is not a valid file id.", 1);
      idl_write("          Use SHOWVNF to see opened files and file ids.", 0);
      *status = tivlo::kBadUfid;
      return;
    }
  } else {
    const int32_t zero = 0;
    fid = vngfid_(&zero, &ier);
  }
  int32_t access = 0, count = 0, current = 0;
  char libname[64];
  vngfin_(&fid, &access, libname, &count, &current, &ier, sizeof libname);
  if (ier != 0) {
    idl_write("VNF_READ: Error in VNGFIN =" + ftn::I(ier, 4), 1);
    *status = tivlo::kInfoFailed;
    return;
  }
  fstr::store(fname, fname_len, std::string_view(libname, sizeof libname));
  const std::string shown_name(fstr::trim_right(std::string_view(libname, sizeof libname)));
  if (*dataset == 0) *dataset = current;
  if (*dataset > count) *dataset = count;

  if (!pattern.empty()) {
    int32_t zero = 0, plen = static_cast<int32_t>(pattern.size()), maxhits = 250, keep = 1,
            exact = 0, nhits = 0;
    static int32_t hits[250];
    vnuscn_(&fid, &zero, &zero, &zero, &zero, &zero, pattern.data(), &plen, &maxhits, &keep, &exact,
            hits, &nhits, &ier, pattern.size());
    // A full hit list is "as many hits as the list holds", not a failure.
    if (ier < 0) ier = 0;
    if (nhits == 0) {
      idl_write("VNF_READ: No dataset comments contained the string- " + pattern, 1);
      return;
    }
    if (nhits > 1) {
      idl_write(
          "VNF_READ:" + ftn::I(nhits, 3) + " dataset comments contained the string- " + pattern, 1);
      if (fio::open_text(tivlo::kScratchUnit, "", fio::OpenStatus::Scratch) == fio::kOpenOk) {
        int32_t unit = tivlo::kScratchUnit, width = 80, first = -nhits, marks = 0, none = 0;
        vndprt_(&unit, &fid, &width, &first, hits, &marks, &none, " ", &ier, 1);
        fio::rewind(unit);
        std::string line;
        while (fio::read_line(unit, line) == fio::IoStatus::Ok) idl_write(line.substr(0, 80), 0);
        fio::close(unit);
      }
      idl_write("      Please enter the correct dataset number", 0);
      return;
    }
    *dataset = hits[0];
  }
  if (*dataset < 1 || *dataset > count) {
    idl_write("VNF_READ: This file does not have" + ftn::I(*dataset, 5) +
                  " datasets -- Maximum is" + ftn::I(count, 5),
              1);
    *status = -8;
    return;
  }
  if (int32_t s = tivlo::set_current(fid); s != 0) {
    idl_write("VNF_READ: Error in VNF_SET_FIL", 1);
    *status = s;
    return;
  }
  vnsdsp_(&fid, dataset, &ier);
  if (ier != 0) {
    idl_write("VNF_READ: Error in VNSDSP" + ftn::I(ier, 3), 1);
    *status = tivlo::kPositionFailed;
    return;
  }
  int32_t address = 0, dtype = 0, ia = 0, version = 0, length = 0, rfu = 0, tc, tl, cc, cl;
  char htl[16], hcm[64];
  vnrhed_(&fid, &address, &dtype, &ia, &version, &length, &rfu, htl, &tc, &tl, hcm, &cc, &cl, &ier,
          16, 64);
  if (ier != 0) {
    idl_write("VNF_READ: Error reading data from file id" + ftn::I(*ufid, 5) + " and dataset" +
                  ftn::I(*dataset, 4),
              1);
    *status = ier;
    return;
  }
  if (length > tivlo::kData) {
    idl_write("VNF_READ: Array too large- Data buffer is" + ftn::I(tivlo::kData, 7) +
                  ", and the array is" + ftn::I(length, 9) + " words long",
              1);
    *status = -7;
    return;
  }
  auto read_failed = [&](bool block_too_high) {
    idl_write("VNF_READ: Error reading dataset" + ftn::I(*dataset, 4) + " of file " + shown_name,
              1);
    if (block_too_high)
      idl_write(
          "VNF_READ: Cannot read block" + ftn::I(blk, 2) + ", only" + ftn::I(R.nblk, 2) + " blocks",
          1);
    *status = -6;
  };
  int32_t nd = *ndim, na = 0;
  int32_t dims[4] = {0, 0, 0, 0};
  if (dtype == 7) {
    // The grid sizes, read ahead to size the data buffer: long integers in
    // version 1 datasets, single words in the older version -3.
    int32_t head[2] = {0, 0};
    const int32_t op = 0, two = 2;
    vnusio_(&fid, &op, &two, head, &ier);
    if (ier != 0 || head[0] < 0 || head[0] > 4 || head[1] < 0 || head[1] > 6) {
      ier = 0;
      read_failed(false);
      return;
    }
    nd = head[0];
    na = head[1];
    for (int k = 0; k < nd && ier == 0; ++k) {
      if (version == -3) {
        const int32_t one = 1;
        vnusio_(&fid, &op, &one, &dims[k], &ier);
      } else {
        int32_t w[3];
        const int32_t three = 3;
        vnusio_(&fid, &op, &three, w, &ier);
        if (ier == 0) vnui2l_(w, &dims[k], &ier);
      }
    }
    if (ier != 0) {
      read_failed(false);
      return;
    }
  }
  // Every reader starts by reading the header itself.
  vnsdsp_(&fid, dataset, &ier);
  if (ier != 0) {
    idl_write("VNF_READ: Error in VNSDSP" + ftn::I(ier, 3), 1);
    *status = tivlo::kPositionFailed;
    return;
  }
  tivlo::reset_tables();
  const int32_t reader = tivlo::read_body(fid, *dataset, dtype, version, dims, &nd, &na);
  if (reader == -11) {
    idl_write("VNF_READ: This data type is not supported in this version of the IDL-VNF software.",
              1);
    *status = -11;
    return;
  }
  const bool block_too_high = reader == 0 && blk > R.nblk;
  if (reader != 0 || block_too_high) {
    read_failed(block_too_high);
    return;
  }

  // The dataset after this one becomes current, unless this was the last.
  int32_t next = *dataset < count ? *dataset + 1 : *dataset;
  vnsdsp_(&fid, &next, &ier);
  *block = blk;
  R.type = dtype;
  R.block = blk;
  const tivlo::BlockInfo& B = R.blocks[static_cast<size_t>(blk - 1)];
  *iatype = R.iatype;
  *type = dtype;
  std::copy(B.spare, B.spare + 5, spare);
  *nblk = (dtype == 5 || dtype == 6 || dtype == 7) ? 1 : R.nblk;
  fstr::store(tlabel, tlabel_len, std::string_view(R.tlabel, tivlo::kLabel));
  fstr::store(comment, comment_len, std::string_view(R.comment, tivlo::kLabel));
  *natt = 0;
  *nvert = 0;
  sizes[3] = 0;
  char* labels[11] = {l7, l8, l9, l10, l11, l12, l13, l14, l15, l16, l17};
  const size_t lens[11] = {l7_len,  l8_len,  l9_len,  l10_len, l11_len, l12_len,
                           l13_len, l14_len, l15_len, l16_len, l17_len};
  switch (dtype) {
    case 1:
    case 3:
    case 4:
    case 8:
      sizes[0] = B.n[0], sizes[1] = B.n[1], sizes[2] = B.n[2];
      if (dtype != 8) *ndim = 3;
      tivlo::store_out(labels[0], lens[0], R.labels[blk - 1][3]);
      for (int k = 0; k < 3; ++k)
        tivlo::store_out(labels[k + 1], lens[k + 1], R.labels[blk - 1][k]);
      break;
    case 2:
      sizes[0] = B.n[0], sizes[1] = 1, sizes[2] = 1;
      *ndim = 1;
      tivlo::store_out(labels[0], lens[0], R.labels[blk - 1][3]);
      tivlo::store_out(labels[1], lens[1], R.labels[blk - 1][0]);
      break;
    case 6:
      sizes[0] = R.ifl_counts[0], sizes[1] = R.ifl_counts[1], sizes[2] = R.ifl_counts[2];
      *block = 1;
      break;
    case 5:
    case 7: {
      for (int k = 0; k < 4; ++k)
        sizes[k] = k < R.ndim ? (dtype == 5 ? R.nvert : R.ngd_dims[k]) : 0;
      *ndim = R.ndim;
      *natt = R.natt;
      *nvert = dtype == 5 ? R.nvert : R.ndim;
      for (int k = 0; k < std::min(R.ndim, 4); ++k)
        tivlo::store_out(labels[1 + k], lens[1 + k], R.dim_labels[k]);
      for (int k = 0; k < std::min(R.natt, 6); ++k)
        tivlo::store_out(labels[5 + k], lens[5 + k], R.att_labels[k]);
      *block = 1;
      R.block = 1;
      break;
    }
    default:
      break;
  }
}

TIVLO_API void vnf_read_(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search,
                         char* tlabel, char* comment, char* l7, char* l8, char* l9, char* l10,
                         char* l11, char* l12, char* l13, char* l14, char* l15, char* l16,
                         char* l17, char* fname, int32_t* iatype, int32_t* type, int32_t* spare,
                         int32_t* nblk, int32_t* sizes, int32_t* ndim, int32_t* natt,
                         int32_t* nvert, int32_t* status, size_t search_len, size_t tlabel_len,
                         size_t comment_len, size_t l7_len, size_t l8_len, size_t l9_len,
                         size_t l10_len, size_t l11_len, size_t l12_len, size_t l13_len,
                         size_t l14_len, size_t l15_len, size_t l16_len, size_t l17_len,
                         size_t fname_len) {
  tivlo::no_throw(status, [&] {
    vnf_read_body(ufid, dataset, block, search, tlabel, comment, l7, l8, l9, l10, l11, l12, l13,
                  l14, l15, l16, l17, fname, iatype, type, spare, nblk, sizes, ndim, natt, nvert,
                  status, search_len, tlabel_len, comment_len, l7_len, l8_len, l9_len, l10_len,
                  l11_len, l12_len, l13_len, l14_len, l15_len, l16_len, l17_len, fname_len);
  });
}

TIVLO_API void read_arrays_(float* data, float* grid) {
  const auto& R = g_read;
  const tivlo::BlockInfo& B =
      R.blocks[static_cast<size_t>(std::clamp(R.block, 1, tivlo::kBlocks) - 1)];
  auto copy = [](const float* from, int64_t n, float*& to) {
    if (n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
    if (n > 0) to += n;
  };
  float* d = data;
  float* g = grid;
  switch (R.type) {
    case 1:
    case 2: {
      copy(R.data.data() + B.data_loc - 1, B.count, d);
      const int axes = R.type == 1 ? 3 : 1;
      for (int a = 0; a < axes; ++a)
        for (int32_t i = 0; i < B.n[a]; ++i)
          *g++ = B.origin[a] + static_cast<float>(i) * B.spacing[a];
      break;
    }
    case 3:
    case 4: {
      const int components = R.type == 4 ? 3 : 1;
      for (int c = 0; c < components; ++c)
        copy(R.data.data() + c * tivlo::kPart + B.data_loc - 1, B.count, d);
      copy(R.x.data() + B.loc[0] - 1, B.n[0], g);
      copy(R.y.data() + B.loc[1] - 1, B.n[1], g);
      copy(R.z.data() + B.loc[2] - 1, B.n[2], g);
      break;
    }
    case 8: {
      std::memcpy(data, B.n, 3 * sizeof(int32_t));
      for (int a = 0; a < 3; ++a) copy(R.data.data() + a * tivlo::kPart + B.loc[a] - 1, B.n[a], g);
      break;
    }
    case 5:
      if (R.natt >= 1)
        copy(R.data.data() + B.data_loc - 1, static_cast<int64_t>(R.natt) * R.nvert, d);
      copy(R.data.data(), static_cast<int64_t>(R.ndim) * R.nvert, g);
      break;
    case 6:
      std::memcpy(data, R.data.data(),
                  static_cast<size_t>(std::clamp(R.ifl_counts[0], 0, tivlo::kPart)) * 4);
      copy(R.data.data() + tivlo::kPart, std::clamp(R.ifl_counts[1], 0, tivlo::kAxis), g);
      copy(R.data.data() + tivlo::kPart + tivlo::kAxis,
           std::clamp(R.ifl_counts[2], 0, tivlo::kData - tivlo::kPart - tivlo::kAxis), g);
      break;
    case 7: {
      copy(R.data.data(), R.total, d);
      int64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += std::max(R.ngd_dims[k], 0);
      copy(R.ngd_grid.data(), sum, g);
      break;
    }
    default:
      break;  // nothing was read: nothing to hand out
  }
}

static void get_dset_body(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
                          int32_t* hit_count, int32_t* hits, const int32_t* max_hits,
                          size_t pattern_len) {
  *hit_count = 0;
  int32_t ier = 0;
  if (vngnof_(&ier) == 0) {
    idl_write("GET_DSET: No VNF files are opened; cannot do a dataset search", 1);
    return;
  }
  int32_t fid = 0;
  if (*ufid != 0) {
    fid = tivlo::fid_of_ufid(*ufid);
    if (fid == 0) {
      idl_write("GET_DSET: " + ftn::I(*ufid, 5) +
                    " is not a valid file id.  Please enter the desired file id.",
                1);
      idl_write(" Enter SHOWVNF to see available files", 0);
      return;
    }
  } else {
    const int32_t zero = 0;
    fid = vngfid_(&zero, &ier);
    if (ier != 0) return;
  }
  int32_t zero = 0, keep = 1, exact = 0;
  vnuscn_(&fid, &zero, &zero, &zero, &zero, &zero, pattern, pattern_length, max_hits, &keep, &exact,
          hits, hit_count, &ier, pattern_len);
}

TIVLO_API void get_dset_(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
                         int32_t* hit_count, int32_t* hits, const int32_t* max_hits,
                         size_t pattern_len) {
  tivlo::no_throw(nullptr, [&] {
    get_dset_body(ufid, pattern_length, pattern, hit_count, hits, max_hits, pattern_len);
  });
}

// ---- IDL entry points ----------------------------------------------------

IDL_ENTRY(vnf_slread) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slread, argc)) return;
  static char search[60];
  static char strings[14][240];
  auto* search_len = static_cast<int32_t*>(argv[27]);
  auto* string_len = static_cast<int32_t*>(argv[28]);
  tivlo::byt2char(argv[3], search_len, search, sizeof search);
  for (int i = 0; i < 14; ++i)
    tivlo::byt2char(argv[4 + i], string_len, strings[i], sizeof strings[i]);
  auto I = [&](int k) { return static_cast<int32_t*>(argv[k]); };
  vnf_read_(I(0), I(1), I(2), search, strings[0], strings[1], strings[2], strings[3], strings[4],
            strings[5], strings[6], strings[7], strings[8], strings[9], strings[10], strings[11],
            strings[12], strings[13], I(18), I(19), I(20), I(21), I(22), I(23), I(24), I(25), I(26),
            sizeof search, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240);
  for (int i = 0; i < 14; ++i) {
    int32_t len = *string_len;
    tivlo::char2byt(argv[4 + i], &len, strings[i], sizeof strings[i]);
  }
}

IDL_ENTRY(read_slarrays) {
  if (!tivlo::check_argc(tivlo::Entry::read_slarrays, argc)) return;
  read_arrays_(static_cast<float*>(argv[0]), static_cast<float*>(argv[1]));
}

IDL_ENTRY(slgetdset) {
  if (!tivlo::check_argc(tivlo::Entry::slgetdset, argc)) return;
  static char pattern[128];
  tivlo::byt2char(argv[2], static_cast<int32_t*>(argv[6]), pattern, sizeof pattern);
  get_dset_(static_cast<int32_t*>(argv[0]), static_cast<int32_t*>(argv[1]), pattern,
            static_cast<int32_t*>(argv[3]), static_cast<int32_t*>(argv[4]),
            static_cast<int32_t*>(argv[5]), sizeof pattern);
}
