// File-library state: the error-flag rule, the trace, the queries and
// setters, and the error reporter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "vnf_layer.h"
#include "vnf_state.h"

namespace {

namespace fs = std::filesystem;

// Puts a FID straight into the file-library tables without a real open. It appends the FID to the
// open list and makes that newest entry current (open_count after the increment). It sets fixed
// buffer values that the reporter tests read back: unit 20 plus the FID, record 7, buffer offset
// 12, current DEN 2.
void fake_open(int fid, const char* name, int access = vnf::kReadWrite) {
  auto& f = vnf::vnfils();
  f.open_list[static_cast<size_t>(f.open_count++)] = fid;
  f.current_entry = f.open_count;
  auto& b = vnf::vnbufm();
  b.access[fid] = access;
  b.unit[fid] = 20 + fid;
  b.record[fid] = 7;
  b.buffer_offset[fid] = 12;
  b.dataset_count[fid] = 3;
  b.current_den[fid] = 2;
  fstr::store(vnf::vnfilc().name[fid].data(), vnf::kNameLen, name);
}

// vnsvrb_ needs a connected unit, so scratch unit 4 is opened just for the call. Verbose output
// stays on after the unit is closed, as later tests show.
void verbose_on() {
  ASSERT_EQ(fio::open_text(4, "", fio::OpenStatus::Scratch), fio::kOpenOk);
  int32_t ier = 0, unit = 4;
  vnsvrb_(&unit, &ier);
  ASSERT_EQ(ier, 0);
  fio::close(4);
}

std::string read_all(const std::string& path) {
  std::string out, line;
  int u = 77;
  fio::close(u);
  // Unit 77 is closed first in case an earlier read left it connected; a missing file gives an
  // empty string.
  if (fio::open_text(u, path, fio::OpenStatus::Old) != fio::kOpenOk) return out;
  while (fio::read_line(u, line) == fio::IoStatus::Ok) out += line + "\n";
  fio::close(u);
  return out;
}

struct LastError {
  std::string name;
  int32_t number;
  int32_t info[5];
  std::string file;
};

// The file text is prefilled with dots and info with -77 so fields the call leaves alone can be
// seen. r of -1 clears the record after reading it.
LastError last_error(bool reset) {
  LastError e{};
  char name[6], file[64];
  std::memset(file, '.', sizeof file);
  for (int& i : e.info) i = -77;
  int32_t r = reset ? -1 : 0;
  vngerr_(name, &e.number, e.info, file, &r, 6, 64);
  e.name.assign(name, 6);
  e.file.assign(file, 64);
  return e;
}

// With ier 7 on entry, vnsfpr_ returns 0, leaves precision at -3 and ier at 7, and only prints its
// message. That message is number 0, so it is not recorded.
TEST(ErrorFlag, NonZeroOnEntryDoesNothingAndKeepsTheFlag) {
  verbose_on();
  fake_open(2, "two.vnf");
  int32_t ier = 7, fid = 2, prec = -6;
  EXPECT_EQ(vnsfpr_(&fid, &prec, &ier), 0);
  EXPECT_EQ(ier, 7);
  EXPECT_EQ(vnf::vnfils().precision[2], -3);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{" % VNF-VNSFPR-000:  Error Flag Non-zero on Entry"});
  EXPECT_EQ(last_error(false).number, 0);  // number 0 is shown, never recorded
}

TEST(Trace, EntryAndExitLinesOnTheDebugUnit) {
  const std::string path =
      (fs::temp_directory_path() / ("trace-" + std::to_string(getpid()))).string();
  ASSERT_EQ(fio::open_text(9, path, fio::OpenStatus::Replace), fio::kOpenOk);
  int32_t ier = 0, unit = 9;
  // From here each call writes entry and exit lines, with the error status, to unit 9. Its error
  // message lands between those two lines. Turning debug off writes the entry line and "OFF" but
  // no exit line.
  vnsdbg_(&unit, &ier);
  ASSERT_EQ(ier, 0);
  vngnof_(&ier);
  int32_t pos = 5;
  vngfid_(&pos, &ier);  // fails: error 1
  unit = -100;
  ier = 0;
  vnsdbg_(&unit, &ier);
  fio::close(9);
  EXPECT_EQ(read_all(path),
            " %VNF-VNSDBG-DBG:  DEBUG Mode ON -- Unit =    9\n"
            " %VNF-VNSDBG-DBG:  Exit Error Status =     0\n"
            " %VNF-VNGNOF-DBG:  Entry Error Status =     0\n"
            " %VNF-VNGNOF-DBG:  Exit Error Status =     0\n"
            " %VNF-VNGFID-DBG:  Entry Error Status =     0\n"
            " % VNF-VNGFID-001:  File not in open file list\n"
            " %VNF-VNGFID-DBG:  Exit Error Status =     1\n"
            " %VNF-VNSDBG-DBG:  Entry Error Status =     0\n"
            " %VNF-VNSDBG-DBG:  DEBUG Mode OFF\n");
  fs::remove(path);
}

TEST(Queries, OpenFileListPositions) {
  int32_t ier = 0, pos = 0;
  // Position 0 asks for the current entry; on an empty list that fails with error 1 and returns
  // -1.
  EXPECT_EQ(vngfid_(&pos, &ier), -1);
  EXPECT_EQ(ier, 1);
  fake_open(4, "a");
  fake_open(9, "b");
  // ier is reset before each call, since a non-zero flag on entry makes a call do nothing.
  ier = 0;
  EXPECT_EQ(vngnof_(&ier), 2);
  // After two opens the current entry is the last added, so position 0 gives FID 9; position 3 is
  // past the end.
  EXPECT_EQ(vngfid_(&pos, &ier), 9);
  pos = 3;
  EXPECT_EQ(vngfid_(&pos, &ier), -1);
  EXPECT_EQ(ier, 1);
  ier = 0;
  int32_t fid = 4;
  EXPECT_EQ(vngfen_(&fid, &ier), 1);
  fid = 5;
  // An unopened FID gives position 0 without setting an error.
  EXPECT_EQ(vngfen_(&fid, &ier), 0);
  EXPECT_EQ(ier, 0);
  pos = 1;
  // Position 1 becomes current and its FID 4 is returned, so FID 0 then gives 4; position 0 here
  // fails with error 1.
  EXPECT_EQ(vnsfil_(&pos, &ier), 4);
  fid = 0;
  EXPECT_EQ(vngfen_(&fid, &ier), 4);
  pos = 0;
  EXPECT_EQ(vnsfil_(&pos, &ier), -1);
  EXPECT_EQ(ier, 1);
}

TEST(Queries, FileInformation) {
  fake_open(3, "data/shot.vnf", vnf::kRead);
  int32_t ier = 0, fid = 3, access = -9, count = -9, den = -9;
  char name[20];
  // Read access comes back as 0, and the name is blank-padded to the 20-character buffer. FID 21
  // gives error 1 and the unopened FID 5 gives error 2.
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(access, 0);
  EXPECT_EQ(std::string(name, 20), "data/shot.vnf       ");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(den, 2);
  fid = 21;
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  EXPECT_EQ(ier, 1);
  ier = 0;
  fid = 5;
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  EXPECT_EQ(ier, 2);
}

TEST(Queries, PrecisionDefaultsAndErrors) {
  fake_open(3, "x");
  int32_t ier = 0, fid = 0, prec = -6;
  // FID 0 changes the default for later opens. It returns the old default -3, and the default then
  // reads back as -6.
  EXPECT_EQ(vnsfpr_(&fid, &prec, &ier), -3);
  EXPECT_EQ(vngfpr_(&fid, &ier), -6);
  fid = 3;
  EXPECT_EQ(vngfpr_(&fid, &ier), -3);  // files already open keep theirs
  prec = -5;
  // Precision -5 is refused with error 3, returns -3 and is recorded as the last error.
  EXPECT_EQ(vnsfpr_(&fid, &prec, &ier), -3);
  EXPECT_EQ(ier, 3);
  EXPECT_EQ(last_error(false).number, 3);
  ier = 0;
  fid = 21;
  EXPECT_EQ(vngfpr_(&fid, &ier), 0);
  EXPECT_EQ(ier, 1);
  ier = 0;
  fid = 6;
  EXPECT_EQ(vngfpr_(&fid, &ier), 0);
  EXPECT_EQ(ier, 2);
}

TEST(Queries, FirstFreeUnit) {
  const std::string path =
      (fs::temp_directory_path() / ("lu-" + std::to_string(getpid()))).string();
  ASSERT_EQ(fio::open_direct(20, path, fio::OpenStatus::Replace, false), fio::kOpenOk);
  int32_t ier = 0, first = 20, last = 90;
  // Scans first to last for an unconnected unit: 20 is taken, so 21. A range holding only 20 gives
  // -1 and error 1.
  EXPECT_EQ(vng1lu_(&first, &last, &ier), 21);
  last = 20;
  EXPECT_EQ(vng1lu_(&first, &last, &ier), -1);
  EXPECT_EQ(ier, 1);
  // The second argument deletes the file on close.
  fio::close(20, true);
}

TEST(Switches, DebugAndVerboseUnits) {
  int32_t ier = 0, unit = 33;
  // An unconnected unit is refused with error 1 and the debug unit stays -100, meaning off.
  vnsdbg_(&unit, &ier);
  EXPECT_EQ(ier, 1);  // not connected
  EXPECT_EQ(vnf::vnerrs().debug_unit, -100);
  ier = 0;
  unit = -100;
  vnsdbg_(&unit, &ier);  // off to off: nothing to check
  EXPECT_EQ(ier, 0);
  unit = 34;
  vnsvrb_(&unit, &ier);
  EXPECT_EQ(ier, 1);
  // Verbose output is still off, so the failure shows nothing yet is recorded under VNSVRB.
  EXPECT_TRUE(idl_recorder::lines().empty());
  const LastError e = last_error(false);
  EXPECT_EQ(e.name, "VNSVRB");
  EXPECT_EQ(e.number, 1);
  ier = 0;
  unit = 6;
  // Unit 6 is connected from the start, so verbose output turns on without separate debug output.
  vnsvrb_(&unit, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_TRUE(vnf::flag(vnf::vnerrs().output_flag));
  EXPECT_FALSE(vnf::flag(vnf::vnerrs().debug_separate));
}

TEST(Reporter, RecordsAndShowsFileDetails) {
  verbose_on();
  fake_open(2, "shot.vnf");
  int32_t number = 4, fid = 2;
  // With an open FID the report adds the file's name, then a line of current DEN 2, record 7,
  // buffer offset 12 and unit 22.
  vnserr_("VNUSEK", &number, &fid, "Seek beyond EOD", 6, 15);
  EXPECT_EQ(
      idl_recorder::texts(),
      (std::vector<std::string>{" % VNF-VNUSEK-004:  Seek beyond EOD", " %%  File(002)=shot.vnf",
                                " %%  Status=  2  Rec. #=         7  Buf-Loc=   12  Unit=   22"}));
  for (const auto& l : idl_recorder::lines()) EXPECT_EQ(l.action, 0x40000);
  LastError e = last_error(true);
  EXPECT_EQ(e.name, "VNUSEK");
  EXPECT_EQ(e.number, 4);
  // info holds the FID, buffer offset, unit, record and, last, the value shown as Status.
  EXPECT_EQ(e.info[0], 2);
  EXPECT_EQ(e.info[1], 12);
  EXPECT_EQ(e.info[2], 22);
  EXPECT_EQ(e.info[3], 7);
  EXPECT_EQ(e.info[4], 2);
  EXPECT_EQ(fstr::trim_right(e.file), "shot.vnf");
  e = last_error(false);
  // The reset read emptied the record: number and FID are 0, the name is blank and the other info
  // entries keep -77.
  EXPECT_EQ(e.number, 0);
  EXPECT_EQ(e.info[0], 0);
  EXPECT_EQ(e.info[1], -77);  // untouched when there is no FID
  EXPECT_EQ(e.name, "      ");
}

TEST(Reporter, TableOfCases) {
  verbose_on();
  int32_t number = 3, fid = 25;
  // FID 25 is not open, so only a three-digit, zero-padded ID line follows. info keeps the FID and
  // 0 for the offset.
  vnserr_("VNRFA", &number, &fid, "Bad", 5, 3);
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{" % VNF-VNRFA-003:  Bad", " %%  VNF File ID = 025"}));
  LastError e = last_error(false);
  EXPECT_EQ(e.info[0], 25);
  EXPECT_EQ(e.info[1], 0);
  idl_recorder::clear();
  // Number 0 prints but does not replace the last error.
  number = 0;
  fid = 0;
  vnserr_("VNUOPN", &number, &fid, "x", 6, 1);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{" % VNF-VNUOPN-000:  x"});
  EXPECT_EQ(last_error(false).number, 3);
  idl_recorder::clear();
  // Long names show and record only their first six characters; numbers of
  // more than three digits show as asterisks.
  number = 1234;
  vnserr_("VNLONGNAME", &number, &fid, "t", 10, 1);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{" % VNF-VNLONG-***:  t"});
  EXPECT_EQ(last_error(false).name, "VNLONG");
  idl_recorder::clear();
  // A blank name clears the record and prints nothing.
  number = 5;
  vnserr_("      ", &number, &fid, "t", 6, 1);
  EXPECT_TRUE(idl_recorder::lines().empty());
  EXPECT_EQ(last_error(false).number, 0);
  // A message that looks like a format prints as it stands.
  number = 1;
  vnserr_("VNX", &number, &fid, "%s%n", 3, 4);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{" % VNF-VNX-001:  %s%n"});
}

// A layer above the file library may take over how the lines are shown;
// nothing else about the report changes, and nullptr gives the lines back to
// the IDL message service.
std::vector<std::string> g_displayed;
void capture_line(std::string_view line) {
  g_displayed.emplace_back(line);
}

// While a display is installed the lines go to it, with trailing blanks of the message dropped
// ("Bad   " shows as "Bad"). The recorder gets nothing, but the error is still recorded. After
// nullptr the next report reaches the recorder again.
TEST(Reporter, ShowsItsLinesThroughTheInstalledDisplay) {
  verbose_on();
  g_displayed.clear();
  vnf::set_error_display(&capture_line);
  int32_t number = 3, fid = 25;
  vnserr_("VNRFA", &number, &fid, "Bad   ", 5, 6);
  vnf::set_error_display(nullptr);
  EXPECT_EQ(g_displayed,
            (std::vector<std::string>{" % VNF-VNRFA-003:  Bad", " %%  VNF File ID = 025"}));
  EXPECT_TRUE(idl_recorder::lines().empty());
  EXPECT_EQ(last_error(false).number, 3);
  vnserr_("VNRFA", &number, &fid, "Bad", 5, 3);
  EXPECT_EQ(idl_recorder::texts().size(), 2u);
}

TEST(Reporter, DebugUnitGetsTheLinesWhenSeparate) {
  const std::string path =
      (fs::temp_directory_path() / ("dbg-" + std::to_string(getpid()))).string();
  ASSERT_EQ(fio::open_text(9, path, fio::OpenStatus::Replace), fio::kOpenOk);
  int32_t ier = 0, unit = 9;
  // Debug output to unit 9 with verbose off: the report reaches the file but not IDL.
  vnsdbg_(&unit, &ier);
  int32_t number = 2, fid = 0;
  vnserr_("VNUOPN", &number, &fid, "Open failed", 6, 11);
  EXPECT_TRUE(idl_recorder::lines().empty());  // verbose output is off
  fio::close(9);
  EXPECT_NE(read_all(path).find(" % VNF-VNUOPN-002:  Open failed\n"), std::string::npos);
  fs::remove(path);
}

}  // namespace
