// The header walk: summaries of every dataset type from the size words
// alone, the kept strings of the 4-argument call, and refusals.
#include <array>
#include <limits>

#include "idl_files_fixture.h"
#include "vnf_lists.h"

namespace {

using Lines = std::vector<std::string>;

// Sizes of one block along x, y and z; write_blocks turns each into coordinate runs of these
// lengths and nx*ny*nz data values.
struct Block {
  int32_t nx, ny, nz;
};

struct Header {
  // Every field starts at a sentinel value, so a test can tell which outputs the header call
  // actually wrote.
  int32_t dataset = 0, status = -99, type = -9, iatype = -9, version = -9, length = -9, rfu = -9;
  int32_t tlabel_chars = -9, comment_chars = -9, precision = -9;
  // The constructor fills this with -7. Tests check that the entry just past each dataset's
  // summary is still -7, which shows the walk wrote no further than that summary.
  std::array<int32_t, 24> summary;
  std::string tlabel, comment, file_name;
  Header() { summary.fill(-7); }
};

// Each test gets a fresh file from create. Its id lands in fid_ and its user id in ufid_. Datasets
// are then appended one by one and read back through walk.
class HeaderWalk : public IdlFiles {
 protected:
  // precision() is virtual and is called from SetUp rather than from the constructor, so
  // HeaderWalkFull's override takes effect.
  void SetUp() override { fid_ = create("h", &ufid_, precision()); }
  // Files created with this value report precision 0 in the header, while HeaderWalkFull's -6
  // makes them report 1.
  virtual int32_t precision() const { return -3; }

  // Moves the file to DEN count+1, so the dataset written next goes after all existing ones; every
  // write helper calls this first.
  void append() {
    int32_t ier = 0, end = dataset_count(fid_) + 1;
    vnsdsp_(&fid_, &end, &ier);
    ASSERT_EQ(ier, 0);
  }

  // Non-uniform block datasets (types 3, 4, 8, 9) with the given block
  // sizes and, for 8 and 9, `spares` spare values per block.
  void write_blocks(int32_t type, const std::vector<Block>& blocks, int32_t spares = 5) {
    append();
    const int32_t nblk = static_cast<int32_t>(blocks.size());
    std::vector<float> xc, yc, zc, data;
    std::vector<int32_t> idata, ioffx, ioffy, ioffz, ioff, hi1, hi2, hi3, il, jl, kl;
    for (const Block& b : blocks) {
      // Offsets are 1-based positions into the packed arrays. For blocks {10,1,1}, {20,1,1},
      // {5,2,1}, the x offsets come out 1, 11, 31, and so do the data offsets.
      ioffx.push_back(static_cast<int32_t>(xc.size()) + 1);
      ioffy.push_back(static_cast<int32_t>(yc.size()) + 1);
      ioffz.push_back(static_cast<int32_t>(zc.size()) + 1);
      ioff.push_back(static_cast<int32_t>(data.size()) + 1);
      for (int i = 0; i < b.nx; ++i) xc.push_back(static_cast<float>(i));
      for (int i = 0; i < b.ny; ++i) yc.push_back(static_cast<float>(i));
      for (int i = 0; i < b.nz; ++i) zc.push_back(static_cast<float>(i));
      for (int i = 0; i < b.nx * b.ny * b.nz; ++i) {
        data.push_back(static_cast<float>(i) * 0.5f);
        idata.push_back(70000 + i);  // wide integers
      }
      hi1.push_back(b.nx), hi2.push_back(b.ny), hi3.push_back(b.nz);
      // Three entries per block for each axis: 1, the block's size, then 1.
      il.insert(il.end(), {1, b.nx, 1});
      jl.insert(jl.end(), {1, b.ny, 1});
      kl.insert(kl.end(), {1, b.nz, 1});
    }
    // At least one spare per block is allocated, so a spares value of 0 still gives a nonempty
    // array; every spare holds 3.
    std::vector<int32_t> ispare(static_cast<size_t>(std::max(spares, 1) * nblk), 3);
    const std::string tl = pad("grid", 16), cm = pad("blocks", 64);
    std::string lab;
    // One 16-character label per block; the same buffer is passed for all four label arguments.
    for (int b = 0; b < nblk; ++b) lab += pad("L" + std::to_string(b), 16);
    // ld, the leading size of the spare array, matches the allocation above.
    int32_t ier = 0, iatype = 2, lo = 1, ld = std::max(spares, 1), nbits = 0, shift = 0;
    switch (type) {
      case 3:
        // The trailing integers are the character lengths of the string arguments, in order: title
        // 16, comment 64, then 16 for each label array.
        vnwnf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare.data(), xc.data(), yc.data(),
                zc.data(), lab.data(), lab.data(), lab.data(), lab.data(), ioffx.data(),
                ioffy.data(), ioffz.data(), ioff.data(), &lo, hi1.data(), hi2.data(), hi3.data(),
                il.data(), jl.data(), kl.data(), data.data(), &ier, 16, 64, 16, 16, 16, 16);
        break;
      case 4:
        vnwnv3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare.data(), xc.data(), yc.data(),
                zc.data(), lab.data(), lab.data(), lab.data(), lab.data(), ioffx.data(),
                ioffy.data(), ioffz.data(), ioff.data(), &lo, hi1.data(), hi2.data(), hi3.data(),
                il.data(), jl.data(), kl.data(), data.data(), data.data(), data.data(), &ier, 16,
                64, 16, 16, 16, 16);
        break;
      case 8:
        // Only types 8 and 9 take the spare count and its leading size. Type 8 is given no data
        // array, and its summary's value total is 0. Type 9 writes the wide integers.
        vnwng3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, &ld, &spares, ispare.data(), xc.data(),
                yc.data(), zc.data(), lab.data(), lab.data(), lab.data(), lab.data(), ioffx.data(),
                ioffy.data(), ioffz.data(), &lo, hi1.data(), hi2.data(), hi3.data(), il.data(),
                jl.data(), kl.data(), &ier, 16, 64, 16, 16, 16, 16);
        break;
      case 9:
        vnwni3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, &ld, &spares, ispare.data(), xc.data(),
                yc.data(), zc.data(), lab.data(), lab.data(), lab.data(), lab.data(), ioffx.data(),
                ioffy.data(), ioffz.data(), ioff.data(), &lo, hi1.data(), hi2.data(), hi3.data(),
                il.data(), jl.data(), kl.data(), &nbits, &shift, idata.data(), &ier, 16, 64, 16, 16,
                16, 16);
        break;
    }
    ASSERT_EQ(ier, 0);
  }

  // Two uniformly spaced blocks given by origins and steps. A 4x3x2 block puts 24 values at offset
  // 1, and a 5x1x1 block puts 5 values at offset 25, so 29 values in all.
  void write_uf3_two_blocks() {
    append();
    std::vector<float> data(4 * 3 * 2 + 5, 1.0f);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    int32_t iatype = 0, nblk = 2, sp[10] = {}, lo = 1, ier = 0;
    float x0[2] = {0, 1}, dx[2] = {1, 1}, y0[2] = {0, 0}, dy[2] = {1, 1}, z0[2] = {0, 0},
          dz[2] = {1, 1};
    int32_t ioff[2] = {1, 25}, hi1[2] = {4, 5}, hi2[2] = {3, 1}, hi3[2] = {2, 1};
    int32_t il[6] = {1, 4, 1, 1, 5, 1}, jl[6] = {1, 3, 1, 1, 1, 1}, kl[6] = {1, 2, 1, 1, 1, 1};
    // Empty title, so this dataset carries no title text.
    std::string tl = pad("", 16), cm = pad("uf3", 64), lab = pad("a", 16) + pad("b", 16);
    vnwuf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, sp, x0, dx, y0, dy, z0, dz, lab.data(),
            lab.data(), lab.data(), lab.data(), ioff, &lo, hi1, hi2, hi3, il, jl, kl, data.data(),
            &ier, 16, 64, 16, 16, 16, 16);
    ASSERT_EQ(ier, 0);
  }

  // h.dataset goes in by pointer and is overwritten. 0 asks for the current dataset, and a number
  // past the count gives the last one, as CurrentDatasetAndPositionAfterTheWalk checks. A ufid of
  // 0 is accepted while a file is open.
  Header walk(int32_t dataset, int32_t ufid = 0) {
    Header h;
    h.dataset = dataset;
    char tl[256], cm[2048], fn[256];
    // The three sizeof arguments give the buffers' capacities. The texts come back blank-padded to
    // those capacities and are trimmed on the right below.
    vnf_gethdr_(&h.dataset, &ufid, &h.status, &h.type, &h.iatype, &h.version, &h.length, &h.rfu, tl,
                &h.tlabel_chars, cm, &h.comment_chars, fn, &h.precision, h.summary.data(),
                sizeof tl, sizeof cm, sizeof fn);
    h.tlabel = std::string(fstr::trim_right(std::string_view(tl, sizeof tl)));
    h.comment = std::string(fstr::trim_right(std::string_view(cm, sizeof cm)));
    h.file_name = std::string(fstr::trim_right(std::string_view(fn, sizeof fn)));
    return h;
  }
  // The first n summary entries; n must not exceed 24.
  static std::vector<int32_t> first(const Header& h, size_t n) {
    return std::vector<int32_t>(h.summary.begin(), h.summary.begin() + static_cast<long>(n));
  }

  int32_t fid_ = 0, ufid_ = 0;
};

// The same fixture, but on a file created with precision -6.
class HeaderWalkFull : public HeaderWalk {
  int32_t precision() const override { return -6; }
};

TEST_F(HeaderWalk, BlockTypesSumTheirBlocks) {
  const std::vector<Block> three = {{10, 1, 1}, {20, 1, 1}, {5, 2, 1}};
  write_blocks(3, three);
  write_blocks(4, three);
  write_blocks(8, three, 4);
  write_blocks(9, three, 2);
  write_uf3_two_blocks();
  struct Case {
    int32_t dataset, type;
    std::vector<int32_t> summary;
  } cases[] = {
      {1, 3, {3, 35, 4, 3, 40, 5}}, {2, 4, {3, 35, 4, 3, 40, 5}}, {3, 8, {3, 35, 4, 3, 0, 4}},
      {4, 9, {3, 35, 4, 3, 40, 2}}, {5, 1, {2, 9, 4, 3, 29, 5}},
  };
  // Each summary reads: block count, summed x sizes, summed y sizes, summed z sizes, summed block
  // products, then a last word that is 4 and 2 for types 8 and 9, the spares passed. For the three
  // blocks that is 10+20+5 = 35, 1+1+2 = 4, 1+1+1 = 3 and 10+20+10 = 40. The uf3 dataset gives 4+5
  // = 9, 3+1 = 4, 2+1 = 3 and 24+5 = 29.
  for (const Case& c : cases) {
    const Header h = walk(c.dataset);
    ASSERT_EQ(h.status, 0) << c.dataset;
    EXPECT_EQ(h.type, c.type);
    EXPECT_EQ(first(h, c.summary.size()), c.summary) << c.dataset;
    EXPECT_EQ(h.precision, 0);
    EXPECT_EQ(h.summary[c.summary.size()], -7) << "entry past the summary written";
  }
}

TEST_F(HeaderWalkFull, FullPrecisionAndOneBlockUf1) {
  write_uf1(fid_, "long trace", 100);
  write_blocks(3, {{2, 2, 2}});
  Header h = walk(1);
  ASSERT_EQ(h.status, 0);
  // Dataset 1 is type 2 with iatype 4 and a four-word summary.
  EXPECT_EQ(first(h, 4), (std::vector<int32_t>{1, 100, 100, 5}));
  EXPECT_EQ(h.precision, 1);
  EXPECT_EQ(h.type, 2);
  EXPECT_EQ(h.iatype, 4);
  EXPECT_EQ(h.tlabel, "line");
  EXPECT_EQ(h.tlabel_chars, 4);
  EXPECT_EQ(h.comment, "long trace");
  EXPECT_EQ(h.file_name, paths_.front());
  h = walk(2);
  // One 2x2x2 block: sizes 2, 2, 2 and a product of 8.
  EXPECT_EQ(first(h, 6), (std::vector<int32_t>{1, 2, 2, 2, 8, 5}));
  EXPECT_EQ(h.precision, 1);
}

TEST_F(HeaderWalk, ListsGridsAndVertices) {
  append();
  int32_t ier = 0, ia = 0, nint = 3, nflt = 2, narr = 4, ints[3] = {1, 70000, 3};
  float flts[2] = {1.5f, 2.5f}, arr[4] = {1, 2, 3, 4};
  const std::string tl = pad("", 16), cm = pad("list", 64);
  // Dataset 1 has 3 integers, 2 floats and 4 array values. Dataset 2 repeats it with no array, and
  // of its summary only the first and last words change, -3 to 0 and 4 to 0.
  vnwifl_(&fid_, &ia, tl.data(), cm.data(), &nint, &nflt, &narr, ints, flts, arr, &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  append();
  int32_t no_arr = 0;
  vnwifl_(&fid_, &ia, tl.data(), cm.data(), &nint, &nflt, &no_arr, ints, flts, arr, &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  append();
  // The grid's summary 2, 1, 4, 5, 3 follows m, n, the two dims and the spare count.
  int32_t m = 2, n = 1, dims[2] = {4, 5}, ld = 20, nsp = 3, sp[3] = {7, 7, 7};
  std::vector<float> grids(9, 1.0f), data(20, 2.0f);
  const std::string axes = pad("x", 16) + pad("y", 16), att = pad("v", 16);
  vnwngd_(&fid_, &ia, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, sp, axes.data(), att.data(),
          grids.data(), data.data(), &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  append();
  int32_t ndim = 2, natt = 1, nvert = 3, vsp[5] = {};
  float coords[6] = {0, 0, 1, 0, 1, 1}, atts[3] = {5, 6, 7};
  // nvert is passed twice; the summary 2, 1, 3, 5 begins with ndim, natt and nvert.
  vnwvtx_(&fid_, &ia, tl.data(), cm.data(), &ndim, &natt, &nvert, vsp, axes.data(), att.data(),
          &nvert, coords, atts, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);

  struct Case {
    int32_t dataset, type;
    std::vector<int32_t> summary;
  } cases[] = {
      {1, 6, {-3, 2, 3, 4}},
      {2, 6, {0, 2, 3, 0}},
      {3, 7, {2, 1, 4, 5, 3}},
      {4, 5, {2, 1, 3, 5}},
  };
  for (const Case& c : cases) {
    const Header h = walk(c.dataset);
    ASSERT_EQ(h.status, 0) << c.dataset;
    EXPECT_EQ(h.type, c.type);
    EXPECT_EQ(first(h, c.summary.size()), c.summary) << c.dataset;
  }
}

TEST_F(HeaderWalk, ZeroBlocksGiveZeroTotals) {
  // No blocks: nblk is 0, the spare array is empty and every packed array has no elements.
  write_blocks(3, {});
  // A dataset after the empty one, so the empty one is not the last in the file.
  write_uf1(fid_, "after");
  const Header h = walk(1);
  ASSERT_EQ(h.status, 0);
  // All six words are 0, the last included, and nothing past them is written.
  EXPECT_EQ(first(h, 6), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(h.summary[6], -7);
}

TEST_F(HeaderWalk, CurrentDatasetAndPositionAfterTheWalk) {
  // Dataset i has blocks {i,2,1} and {3,1,1}, so dataset 4's summary starts 2, 4+3 = 7, 2+1 = 3.
  for (int i = 1; i <= 5; ++i) write_blocks(3, {{i, 2, 1}, {3, 1, 1}});
  int32_t ier = 0, four = 4;
  vnsdsp_(&fid_, &four, &ier);
  // Dataset 0 asks for the current one, which vnsdsp_ just made 4; walk reports it back in
  // h.dataset.
  const Header h = walk(0);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.dataset, 4);
  EXPECT_EQ(first(h, 3), (std::vector<int32_t>{2, 7, 3}));
  EXPECT_EQ(current_den(fid_), 4);
  // Left at the first body word: the block count.
  int32_t op = 0, one = 1, w = 0;
  // op 0 reads one word from the current position. Getting the block count shows the walk left the
  // file at the start of the dataset's body.
  vnusio_(&fid_, &op, &one, &w, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(w, 2);
  // Beyond the count: the last dataset.
  EXPECT_EQ(walk(9).dataset, 5);
}

// An MxN dataset claiming more grid dimensions than the 19-entry summary
// holds is refused before anything is written past the summary.
TEST_F(HeaderWalk, NgdDimensionCountBeyondTheSummaryIsRefused) {
  append();
  int32_t ier = 0, type = 7, ia = 0, version = 1, length = -3, rfu[10], address = 0;
  std::fill(std::begin(rfu), std::end(rfu), -3);
  const std::string tl = pad("", 16), cm = pad("bad", 64);
  // The dataset is built by hand so its body can claim 20 grid dimensions. The steps are: header,
  // a four-word body written with op 1, its length taken by vnwlds_, then the directory entry put
  // by vndput_.
  vnwhed_(&fid_, &type, &ia, &version, &length, rfu, tl.data(), cm.data(), &address, &ier, 16, 64);
  int32_t body[4] = {20, 1, 0, 0}, op = 1, four = 4;
  vnusio_(&fid_, &op, &four, body, &ier);
  int32_t len = 0;
  vnwlds_(&fid_, &address, &len, &ier);
  vndput_(&fid_, &type, &ia, &len, &address, tl.data(), cm.data(), &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  // Cleared so only the walk's own message is compared.
  idl_recorder::clear();
  const Header h = walk(1);
  EXPECT_EQ(h.status, -5);
  EXPECT_EQ(
      idl_recorder::texts(),
      Lines{"VNF_GETHDR: Dataset   1 has    20 grid dimensions; at most 16 can be described"});
  // With status -5, every summary entry keeps its -7 starting value.
  for (size_t i = 0; i < h.summary.size(); ++i) EXPECT_EQ(h.summary[i], -7) << i;
}

TEST_F(HeaderWalk, Refusals) {
  idl_recorder::clear();
  // File user id 33 is not open: status -2 and no title copied.
  Header h = walk(1, 33);
  EXPECT_EQ(h.status, -2);
  EXPECT_EQ(h.tlabel, "");
  EXPECT_EQ(idl_recorder::texts(),
            Lines{"VNF_GETHDR:   33 is not a valid file id.  Please enter the correct file id."});
  int32_t status = 0, all = 0;
  // With all set to 0 every file is closed, so the next walk finds none open and gives -1.
  vnf_close_(&all, &status);
  idl_recorder::clear();
  h = walk(1);
  EXPECT_EQ(h.status, -1);
  EXPECT_EQ(idl_recorder::texts(),
            Lines{"VNF_GETHDR: No VNF files are opened; a READHDR is not possible."});
}

// The 18-argument call copies the texts as far as the caller's capacity and
// keeps them; the 4-argument call hands them out again without a file.
TEST_F(HeaderWalk, EntryPointKeepsTheTexts) {
  write_uf1(fid_, "a comment of some length");
  int32_t dataset = 1, status = -1, type = 0, ia = 0, ver = 0, len = 0, rfu = 0, tlen = 0, clen = 0,
          prec = 0, summary[19] = {};
  // These capacities are smaller than the texts: 3 title characters, 9 comment characters and 8 of
  // the file name. The buffers are filled with # so untouched bytes stay visible.
  int32_t tcap = 3, ccap = 9, nlen = 8;
  std::string tb(10, '#'), cb(30, '#'), nb(12, '#');
  void* argv[18] = {&dataset,  &ufid_, &status,   &type, &ia,       &ver,
                    &len,      &rfu,   tb.data(), &tlen, cb.data(), &clen,
                    nb.data(), &prec,  summary,   &tcap, &ccap,     &nlen};
  // The 18-argument form takes the dataset, the file user id and the outputs in walk's order, with
  // the three capacities last.
  vnf_slgethdr_(18, argv);
  ASSERT_EQ(status, 0);
  // Only as many characters as the capacity are written, with no padding past it.
  EXPECT_EQ(tb, "lin#######");
  EXPECT_EQ(cb, "a comment#####################");
  EXPECT_EQ(nb.substr(0, 8), paths_.front().substr(0, 8));
  EXPECT_EQ(nb.substr(8), "####");
  EXPECT_EQ(summary[1], 3);

  int32_t all = 0;
  vnf_close_(&all, &status);
  std::string t4(6, '#'), c4(26, '#');
  int32_t l4 = 6, m4 = 26;
  void* again[4] = {t4.data(), c4.data(), &l4, &m4};
  // After every file is closed, the 4-argument form still returns the title and comment in full,
  // blank-padded to the lengths 6 and 26. This holds even though the earlier call had room for
  // only 3 and 9 characters.
  vnf_slgethdr_(4, again);
  EXPECT_EQ(t4, "line  ");
  EXPECT_EQ(c4, "a comment of some length  ");

  idl_recorder::clear();
  // A count of 5 is refused with a message.
  vnf_slgethdr_(5, again);
  EXPECT_EQ(idl_recorder::texts(), Lines{"VNF_SLGETHDR - Number of variables is  5"});
}

}  // namespace

namespace {

// Sizes in a file may be anything a long integer holds; their product is
// held at the summary's limit instead of overflowing (checked under UBSan).
TEST_F(HeaderWalk, HugeBlockSizesSaturate) {
  append();
  int32_t ier = 0, type = 3, ia = 0, version = -3, length = -3, rfu[10], address = 0;
  std::fill(std::begin(rfu), std::end(rfu), -3);
  const std::string tl = pad("", 16), cm = pad("huge", 64);
  vnwhed_(&fid_, &type, &ia, &version, &length, rfu, tl.data(), cm.data(), &address, &ier, 16, 64);
  std::vector<int32_t> body = {1};
  for (int k = 0; k < 3; ++k) {
    // Each size is 2^30, stored by vnul2i_ as three words. With one block the sums stay 2^30, but
    // the product 2^90 cannot fit, so the summary holds INT32_MAX instead.
    int32_t w[3], big = 1 << 30;
    vnul2i_(&big, w, &ier);
    body.insert(body.end(), w, w + 3);
  }
  body.insert(body.end(), {0, 0, 0, 0, 0, 0});  // five spares, then a grid's first word
  int32_t op = 1, n = static_cast<int32_t>(body.size());
  // op 1 writes the body words at the current position, right after the header.
  vnusio_(&fid_, &op, &n, body.data(), &ier);
  int32_t len = 0;
  vnwlds_(&fid_, &address, &len, &ier);
  vndput_(&fid_, &type, &ia, &len, &address, tl.data(), cm.data(), &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  const Header h = walk(1);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(first(h, 6), (std::vector<int32_t>{1, 1 << 30, 1 << 30, 1 << 30,
                                               std::numeric_limits<int32_t>::max(), 5}));
}

}  // namespace
