// File layout: headers, framing, length back-fill, skip markers, directory
// datasets, and whole files checked word for word.
#include <cmath>

#include "platform/fio/fstring.h"
#include "vnf_test_file.h"

using namespace vnf_test;
using W = std::vector<int32_t>;

namespace {

// File slot the tests write through; create() and open() connect slot n to unit 19 + n by default,
// so this one uses unit 20.
constexpr int32_t kFid = 1;

// Runs of -3, the word that stands in the expected layouts for unset header and reserved words,
// matching the -3 fill create() puts in a fresh buffer.
W unset(size_t n) {
  return W(n, -3);
}

W cat(std::initializer_list<W> parts) {
  W out;
  for (const W& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Reads slot kFid's record buffer directly, indexed by file address up to the current position, so
// it only holds while everything written lies in the first buffered record.
W written(int32_t from_address) {
  const auto& buf = vnf::vnbufm().buffer[kFid];
  return W(buf.begin() + from_address, buf.begin() + tell(kFid));
}

// Version is always -3 and address starts at -9 so a call that never sets it shows; length -3
// leaves the length for vnwlds_ to back-fill.
int32_t write_header(int32_t type, int32_t iatype, const W& rfu, const std::string& tlabel,
                     const std::string& comment, int32_t length, int32_t* ier) {
  const int32_t version = -3;
  int32_t address = -9;
  vnwhed_(&kFid, &type, &iatype, &version, &length, rfu.data(), tlabel.data(), comment.data(),
          &address, ier, tlabel.size(), comment.size());
  return address;
}

struct Header {
  int32_t address = 0, type = 0, iatype = 0, version = 0, length = 0, rfu_count = 0;
  std::string tlabel = std::string(16, '?'), comment = std::string(64, '?');
  int32_t tl_chars = 0, tl_lost = 0, cm_chars = 0, cm_lost = 0;
};

Header read_header(int32_t fid, int32_t* ier, size_t tlabel_len = 16) {
  Header h;
  h.tlabel.resize(tlabel_len, '?');
  vnrhed_(&fid, &h.address, &h.type, &h.iatype, &h.version, &h.length, &h.rfu_count,
          h.tlabel.data(), &h.tl_chars, &h.tl_lost, h.comment.data(), &h.cm_chars, &h.cm_lost, ier,
          h.tlabel.size(), h.comment.size());
  return h;
}

// A file of the given words after a standard header at 0..15.
std::string file_of(const std::string& name, const W& body) {
  const std::string path = temp_path(name);
  W words = cat({{-4}, unset(15), body});
  // Filling to 2048 words makes one whole record padded with -2, so a read past the body meets
  // end-of-data words.
  words.resize(2048, -2);
  write_disk_words(path, words);
  return path;
}

}  // namespace

TEST(Layout, EmptyFileClosedIsOneRecord) {
  const std::string path = temp_path("empty.vnf");
  create(kFid, path);
  close_with_directory(kFid, {});
  // Header words 1..3 hold the directory address 17: with no datasets the end-of-data -2 sits at
  // 16 and the empty directory follows it.
  W expected = cat({{-4, 0, 0, 17}, unset(12)});
  expected.resize(2048, -2);
  EXPECT_EQ(disk_words(path), expected);
}

TEST(Layout, OneDatasetFileWordForWord) {
  const std::string path = temp_path("one.vnf");
  create(kFid, path);
  int32_t ier = 0;
  const int32_t at =
      write_header(1, 5, unset(10), std::string(16, ' '), std::string(64, ' '), -3, &ier);
  ASSERT_EQ(at, 16);
  // The header takes 19 words (framing -1, length in words 1..3, type, version, iatype, a flag
  // word, nine unset reserved words, a zero count per blank string), so 81 body words make 100.
  W body(100 - 19);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<int32_t>(i);
  write(kFid, body, &ier);
  int32_t length = 0;
  vnwlds_(&kFid, &at, &length, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(length, 100);
  close_with_directory(kFid, {{1, 5, 100, 16, "Uniform 3D Float", ""}});

  // The dataset fills 16..115 and the -2 lands at 116, so the 34-word directory runs from 117 to
  // 151; labels are a word count then two characters a word, high byte first.
  W expected = cat({{-4, 0, 0, 117},
                    unset(12),
                    {-1, 0, 0, 100, 1, -3, 5, 0},
                    unset(9),
                    {0, 0},
                    body,
                    {-2},
                    {-1, 0, 0, 34, 0, -3, 5, 0},
                    unset(9),
                    {8, 'U' * 256 + 'n', 'i' * 256 + 'f', 'o' * 256 + 'r', 'm' * 256 + ' ',
                     '3' * 256 + 'D', ' ' * 256 + 'F', 'l' * 256 + 'o', 'a' * 256 + 't'},
                    {0},
                    {1, 0, 0, 100, 0, 0, 16}});
  ASSERT_EQ(expected.size(), 151u);
  expected.resize(2048, -2);
  EXPECT_EQ(disk_words(path), expected);

  // Reopened, the directory and the dataset read back through the same
  // routines.
  open(2, path, 0);
  const int32_t fid = 2;
  seek(2, 117, &ier);
  int32_t type = 0, iatype = 0, dlength = 0, address = 0;
  std::string tlabel(16, '?'), comment(64, '?');
  vnrdir_(&fid, &type, &iatype, tlabel.data(), comment.data(), &dlength, &address, &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ((W{type, iatype, dlength, address}), (W{1, 5, 100, 16}));
  EXPECT_EQ(tlabel, "Uniform 3D Float");
  EXPECT_EQ(comment, std::string(64, ' '));
  vnrdir_(&fid, &type, &iatype, tlabel.data(), comment.data(), &dlength, &address, &ier, 16, 64);
  EXPECT_EQ(ier, -1);  // the closing end-of-data marker
  // The read stops on the -2 instead of passing it, so the position is the end of the directory.
  EXPECT_EQ(tell(2), 151);
}

TEST(Layout, DirectoryDatasets) {
  create(kFid, temp_path("dir.vnf"));
  int32_t ier = 0;
  const struct {
    std::string tlabel;
    W label_words;
  } cases[] = {{"", {0}},
               {"Unknown", {0}},  // the close turns "Unknown" into a blank label
               {"Vertex List",
                {6, 'V' * 256 + 'e', 'r' * 256 + 't', 'e' * 256 + 'x', ' ' * 256 + 'L',
                 'i' * 256 + 's', 't' * 256 + ' '}}};
  for (const auto& c : cases) {
    const int32_t at = tell(kFid);
    // close_with_directory writes "Unknown" as blank, so the test does the same and expects the
    // single 0 of the empty label.
    std::string tl = c.tlabel == "Unknown" ? "" : c.tlabel;
    tl.resize(16, ' ');
    const std::string cm(64, ' ');
    const int32_t type = 5, iatype = -7, length = 1234567, address = 99999;
    vnwdir_(&kFid, &type, &iatype, tl.data(), cm.data(), &length, &address, &ier, 16, 64);
    ASSERT_EQ(ier, 0);
    // 17 fixed header words, the label count and words, one comment count and seven entry words:
    // 32 for "Vertex List", 26 for a blank label.
    const int32_t total = 17 + static_cast<int32_t>(c.label_words.size()) + 1 + 7;
    // The length 1234567 comes out as 0, 37, 22151 (37 * 32768 + 22151) and the address 99999 as
    // 0, 3, 1695, fifteen bits a word.
    EXPECT_EQ(written(at), cat({{-1, 0, 0, total, 0, -3, -7, 0},
                                unset(9),
                                c.label_words,
                                {0},
                                {5, 0, 37, 22151, 0, 3, 1695}}));
  }
}

TEST(Layout, ReservedWordsAndPrecisionFlag) {
  for (int32_t precision : {-3, -6}) {
    create(kFid, temp_path("rfu" + std::to_string(-precision) + ".vnf"));
    vnf::vnfils().precision[kFid] = precision;
    int32_t ier = 0;
    W rfu = {7, 9, -3, 5, 6, 7, 8, 9, 10, 11};
    const int32_t at = write_header(3, 0, rfu, "T", "C", 50, &ier);
    const W w = written(at);
    // Word 7 follows the precision and the first reserved word; only the 7 and 9 before the first
    // -3 reach the file, the rest being dropped.
    const int32_t first = precision == -6 ? 5 : 4;
    EXPECT_EQ(slice(w, 0, 17), cat({{-1, 0, 0, 50, 3, -3, 0, first, 9}, unset(8)}));
    rfu = {-3, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    const int32_t at2 = write_header(3, 0, rfu, "", "", 0, &ier);
    // A length of 0 leaves words 1..3 unset, and a leading -3 writes no reserved words, word 7
    // dropping by 4.
    EXPECT_EQ(slice(written(at2), 0, 17), cat({{-1, -3, -3, -3, 3, -3, 0, first - 4}, unset(9)}));
    rfu = {-6, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int32_t at3 = write_header(3, 0, rfu, "", "", 0, &ier);
    EXPECT_EQ(slice(written(at3), 7, 10), (W{-4 + first - 4, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ier, 0);
    close_plain(kFid);
  }
}

TEST(Layout, HeaderReadBack) {
  const std::string path = temp_path("hed.vnf");
  create(kFid, path);
  int32_t ier = 0;
  const W rfu = {7, 9, -3, -3, -3, -3, -3, -3, -3, -3};
  const int32_t at = write_header(6, 42, rfu, "01234567890123456789", "a comment", -3, &ier);
  write(kFid, {11, 12}, &ier);
  int32_t length = 0;
  vnwlds_(&kFid, &at, &length, &ier);
  write(kFid, {-2}, &ier);
  // Flushed before close_plain, which writes the buffer only while it is still marked dirty.
  vnuflu_(&kFid, &ier);
  close_plain(kFid);

  // End of data given as 2048, since no directory was written and header words 1..3 are still
  // unset for open() to decode.
  open(2, path, 0, 2048);
  Header h = read_header(2, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(h.address, 16);
  EXPECT_EQ((W{h.type, h.iatype, h.version, h.length, h.rfu_count}), (W{6, 42, -3, length, 2}));
  EXPECT_EQ(h.tlabel, "0123456789012345");
  EXPECT_EQ((W{h.tl_chars, h.tl_lost}), (W{16, 4}));
  EXPECT_EQ(h.comment, "a comment" + std::string(55, ' '));
  EXPECT_EQ((W{h.cm_chars, h.cm_lost}), (W{9, 0}));
  EXPECT_EQ(vnf::vnhrfu().leading_set, 2);
  // The first reserved word reads back as 4, not the 7 passed in, as ReservedWordsAndPrecisionFlag
  // shows the write replacing it.
  EXPECT_EQ(vnf::vnhrfu().rfu[0], 4);
  EXPECT_EQ(vnf::vnhrfu().rfu[1], 9);
  EXPECT_EQ(tell(2), 16 + length - 2);  // at the first body word
  EXPECT_EQ(read(2, 2, &ier), (W{11, 12}));

  // Then the end of data: flag -1 and the position stays on the -2.
  h = read_header(2, &ier);
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(tell(2), 16 + length);
}

TEST(Layout, UnsetLengthFailsAtTheFramingWord) {
  const std::string path =
      file_of("unset.vnf", cat({{-1}, unset(3), {1, -3, 0}, unset(10), {0, 0}}));
  open(2, path, 0, 2048);
  int32_t ier = 0;
  // The length words after the -1 are -3, so decoding them fails inside VNUI2L and the position is
  // left on the framing word.
  read_header(2, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error().first, "VNUI2L");
  EXPECT_EQ(tell(2), 16);
}

TEST(Layout, FramingWordsAndSkipMarkers) {
  const struct {
    W body;
    int32_t ier, address, position;
  } cases[] = {
      {{-1}, 0, 16, 17},
      {{-2}, -1, 16, 16},
      {{7}, 1, 16, 16},
      {{-5, 0, 0, 10, 9, 9, 9, 9, 9, 9, -1}, 0, 26, 27},
      {{-5, 0, 0, 10, 9, 9, 9, 9, 9, 9, -2}, -1, 16, 16},
      {{-5, 0, 0, 10, 9, 9, 9, 9, 9, 9, 9}, 1, 16, 16},
      {{-5, -3, -1}, 0, 18, 19},
      {{-5, -3, -3, -1}, 0, 19, 20},
      {{-5, -3, -2, -1}, -1, 16, 16},
      {{-5, -3, -3, -3}, 1, 16, 16},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = file_of("fw" + std::to_string(n++) + ".vnf", c.body);
    open(2, path, 0, 2048);
    int32_t ier = 0, address = -9;
    const int32_t fid = 2;
    // A -1 succeeds with its own address and the position one past it; a -5 with a length in the
    // next three words is skipped by that length from the marker (16 + 10 = 26); failures and -2
    // leave 16.
    vnrdfw_(&fid, &address, &ier);
    EXPECT_EQ(ier, c.ier) << n;
    EXPECT_EQ(address, c.address) << n;
    EXPECT_EQ(tell(2), c.position) << n;
    if (c.ier == 1) {
      EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRDFW", 1}));
    }
    close_plain(2);
  }
}

TEST(Layout, DirectoryReadRefusesOtherTypes) {
  const std::string path =
      file_of("notdir.vnf", cat({{-1, 0, 0, 19, 4, -3, 0}, unset(10), {0, 0}}));
  open(2, path, 0, 2048);
  int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
  const int32_t fid = 2;
  char tl[16], cm[64];
  // Word 4, the type, is 4 here, while the directory datasets vnwdir_ writes carry 0.
  vnrdir_(&fid, &type, &iatype, tl, cm, &length, &address, &ier, 16, 64);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRDIR", 1}));
}

TEST(Layout, DatasetsSurviveCloseAndReopenInReadWrite) {
  // Write two datasets, close with a directory, reopen READ/WRITE and append
  // a third over the old end of data, close again, and read all three.
  const std::string path = temp_path("rw.vnf");
  create(kFid, path);
  int32_t ier = 0;
  std::vector<Entry> dir;
  auto add = [&](int32_t type, const std::vector<float>& v, const std::string& label) {
    const int32_t at = write_header(type, 0, unset(10), label, "comment " + label, -3, &ier);
    const int32_t n = static_cast<int32_t>(v.size()), d = 0;
    vnwfa_(&kFid, &n, v.data(), &d, &ier);
    int32_t length = 0;
    vnwlds_(&kFid, &at, &length, &ier);
    dir.push_back({type, 0, length, at, label, "comment " + label});
  };
  std::vector<float> a(3000), b(10);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = -static_cast<float>(i);
  add(1, a, "first");
  add(2, b, "second");
  ASSERT_EQ(ier, 0);
  close_with_directory(kFid, dir);

  open(kFid, path, 2);
  // open() takes the end of data from header words 1..3 as the directory address minus one, which
  // is where the -2 after the second dataset sits.
  const int32_t eod = vnf::vnbufm().eod_address[kFid];
  EXPECT_EQ(eod, dir[1].address + dir[1].length);
  seek(kFid, eod, &ier);
  // The third dataset overwrites that -2 and the old directory; the close then writes a directory
  // of all three entries after it.
  add(2, {1.5f, 2.5f}, "third");
  ASSERT_EQ(ier, 0);
  close_with_directory(kFid, dir);

  open(2, path, 0);
  const int32_t fid = 2;
  for (size_t k = 0; k < dir.size(); ++k) {
    seek(2, dir[k].address, &ier);
    Header h = read_header(2, &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(h.length, dir[k].length);
    EXPECT_EQ(std::string(fstr::trim_right(h.tlabel)), dir[k].tlabel);
    std::vector<float> v(3000);
    std::vector<int32_t> scratch(3000);
    int32_t dim = 3000, count = 0, d = 0, small = 0;
    vnrfa_(&fid, &dim, &small, &count, v.data(), &d, scratch.data(), &ier);
    ASSERT_EQ(ier, 0);
    const std::vector<float>& want = k == 0 ? a : k == 1 ? b : std::vector<float>{1.5f, 2.5f};
    ASSERT_EQ(count, static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(v[i], want[i], 3000.0 / 65535) << k;
    EXPECT_EQ(tell(2), dir[k].address + dir[k].length);
  }
}
