// The message router, logging settings, start and stop, wrong counts and
// handle_outcome.
#include "drusk.h"
#include "helpers.h"
#include "lib/acis/reader.h"

using acis_test::read_text;
using acis_test::ScratchDir;
using Texts = std::vector<std::string>;

namespace {

class Messages : public ScratchDir {
 protected:
  // Each test starts with messages going to IDL, whatever the last one set.
  void TearDown() override {
    drusk_state().logout.reset();
    drusk_state().logerr.reset();
    drusk_state().quiet = false;
    ScratchDir::TearDown();
  }
  static int logging(int32_t mode, const char* text) {
    drusk::IdlString s{static_cast<int32_t>(std::strlen(text)), 0, const_cast<char*>(text)};
    void* argv[] = {&mode, &s};
    return acis_set_logging(2, argv);
  }
  static int quiet(int32_t flag) {
    int32_t mode = 3;
    void* argv[] = {&mode, &flag};
    return acis_set_logging(2, argv);
  }
};

}  // namespace

// Two messages, an information one (second argument 1) and an error one (second argument 0), both
// reach IDL with the same code and action, and the text is kept as given, embedded line end
// included.
TEST_F(Messages, RoutedToIdlWithTheGeometryAction) {
  ACIS_Reader::Message("info", 1);
  ACIS_Reader::Message("two\nlines", 0);
  // ASSERT rather than EXPECT, so that the indexed reads below do not run when fewer than two
  // lines were recorded.
  ASSERT_EQ(idl_recorder::lines().size(), 2u);
  EXPECT_EQ(idl_recorder::lines()[0].code, -1);
  EXPECT_EQ(idl_recorder::lines()[0].action, 0x40004);
  EXPECT_EQ(idl_recorder::texts(), (Texts{"info", "two\nlines"}));
}

// Quiet mode drops only second-argument-1 messages, while errors still reach IDL; after quiet(0),
// information shows again, so only "error" and "again" are recorded.
TEST_F(Messages, QuietDropsOnlyInformation) {
  EXPECT_EQ(quiet(1), 0);
  ACIS_Reader::Message("info", 1);
  ACIS_Reader::Message("error", 0);
  EXPECT_EQ(quiet(0), 0);
  ACIS_Reader::Message("again", 1);
  EXPECT_EQ(idl_recorder::texts(), (Texts{"error", "again"}));
}

// Mode 1 names the file for information messages and mode 2 the file for errors; once both are
// set, nothing reaches IDL.
TEST_F(Messages, LogAndErrorFiles) {
  EXPECT_EQ(logging(1, "run.log"), 0);
  EXPECT_EQ(logging(2, "run.err"), 0);
  ACIS_Reader::Message("info", 1);
  ACIS_Reader::Message("opened\n", 1);
  ACIS_Reader::Message("bad", 0);
  EXPECT_TRUE(idl_recorder::texts().empty());
  // Each message gets a line end appended, so "opened\n" is written as "opened\n\n".
  EXPECT_EQ(read_text("run.log"), "info\nopened\n\n");  // a text's own line end stays
  EXPECT_EQ(read_text("run.err"), "bad\n");
  // The same name again empties the file; an empty name sends messages to IDL again.
  EXPECT_EQ(logging(1, "run.log"), 0);
  // Reopening the same name truncates, so the earlier three lines are gone.
  EXPECT_EQ(read_text("run.log"), "");
  EXPECT_EQ(logging(1, ""), 0);
  ACIS_Reader::Message("to idl", 1);
  EXPECT_EQ(idl_recorder::texts(), Texts{"to idl"});
}

// A file that fails to open makes the call return 1 and leaves routing where it was, so later
// information still goes to IDL.
TEST_F(Messages, FilesThatCannotBeOpened) {
  EXPECT_EQ(logging(1, "no/such/dir.log"), 1);
  EXPECT_EQ(idl_recorder::texts(), Texts{"Error opening log file no/such/dir.log\n"});
  ACIS_Reader::Message("still idl", 1);
  EXPECT_EQ(idl_recorder::texts().back(), "still idl");
  // With an error file set, the log failure goes there.
  EXPECT_EQ(logging(2, "errors.txt"), 0);
  EXPECT_EQ(logging(1, "no/such/dir.log"), 1);
  // The failure text already ends in a line end and the error file appends another, so two line
  // ends follow it.
  EXPECT_EQ(read_text("errors.txt"), "Error opening log file no/such/dir.log\n\n");
  // The error file's own failure can only go to IDL.
  idl_recorder::clear();
  EXPECT_EQ(logging(2, "no/such/dir.err"), 1);
  EXPECT_EQ(idl_recorder::texts(), Texts{"Error opening error file no/such/dir.err\n"});
}

// With argc 2, the illegal mode is reported; with argc 3, only the count message appears, so a
// wrong count is refused before the mode is looked at.
TEST_F(Messages, IllegalModesAndCounts) {
  int32_t mode = 5, flag = 1;
  void* argv[] = {&mode, &flag, &flag};
  EXPECT_EQ(acis_set_logging(2, argv), 1);
  EXPECT_EQ(acis_set_logging(3, argv), 1);
  EXPECT_EQ(idl_recorder::texts(), (Texts{"ACIS_SET_LOGGING: illegal mode: 5",
                                          "ACIS_SET_LOGGING: Expected 2 arguments; 3 passed"}));
  ::testing::internal::CaptureStderr();
  // The f_ entry takes its mode and flag by pointer, with no argument count, and reports on
  // standard error rather than through the IDL router.
  EXPECT_EQ(f_acis_set_logging_(&mode, &flag), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "F_ACIS_SET_LOGGING: illegal mode: \n");
  ACIS_Reader::Message("shown", 1);  // nothing was set quiet
  EXPECT_EQ(idl_recorder::texts().back(), "shown");
}

// check_argc returns false on a wrong count, prints the expected and passed counts once, and
// stores the entry's failure status, which is 1 for acis_2_qem and 0 for the rest listed here.
TEST_F(Messages, WrongCountTable) {
  struct Case {
    drusk::Entry entry;
    int argc;
    const char* text;
    int status;
  };
  const Case cases[] = {
      {drusk::Entry::acis_read, 5, "ACIS_READ: Expected 6 arguments; 5 passed", 0},
      {drusk::Entry::acis_2_qem, 14, "ACIS_2_QEM: Expected 15 arguments; 14 passed", 1},
      {drusk::Entry::acis_write, 0, "ACIS_WRITE: Expected 1 arguments; 0 passed", 0},
      {drusk::Entry::acis_cylinder, 3, "ACIS_CYLINDER: Expected 4 arguments; 3 passed", 0},
      {drusk::Entry::acis_sphere, 5, "ACIS_SPHERE: Expected 4 arguments; 5 passed", 0},
      {drusk::Entry::acis_poly, 7, "ACIS_POLY: Expected 8 arguments; 7 passed", 0},
      {drusk::Entry::acis_box, 1, "ACIS_BOX: Expected 4 arguments; 1 passed", 0},
      {drusk::Entry::acis_slice, 16, "ACIS_SLICE: Expected 15 arguments; 16 passed", 0},
      {drusk::Entry::acis_bounding_box, 5, "% ACIS_BOUNDING_BOX: Expected 6 arguments; 5 passed",
       0},
  };
  for (const Case& c : cases) {
    idl_recorder::clear();
    // The -1 sentinel shows that check_argc wrote the status on each refusal.
    int status = -1;
    EXPECT_FALSE(drusk::check_argc(c.entry, c.argc, status)) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(idl_recorder::texts(), Texts{c.text});
  }
  // acis_clear with 99 arguments and acis_init with none are both accepted, and status stays -1,
  // so an accepted check writes nothing to it.
  int status = -1;
  EXPECT_TRUE(drusk::check_argc(drusk::Entry::acis_clear, 99, status));
  EXPECT_TRUE(drusk::check_argc(drusk::Entry::acis_init, 0, status));
  EXPECT_EQ(status, -1);
  // Through the entry points themselves.
  int32_t dummy = 0;
  void* argv[] = {&dummy, &dummy, &dummy, &dummy, &dummy};
  idl_recorder::clear();
  // Through the entry points the table's status comes back as the return value; acis_clear accepts
  // five arguments without a message, so only two texts are recorded.
  EXPECT_EQ(acis_read(5, argv), 0);
  EXPECT_EQ(acis_write(2, argv), 0);
  EXPECT_EQ(acis_clear(5, argv), 0);
  EXPECT_EQ(idl_recorder::texts(), (Texts{"ACIS_READ: Expected 6 arguments; 5 passed",
                                          "ACIS_WRITE: Expected 1 arguments; 2 passed"}));
}

// acis_init with no arguments starts the modeller and the blending and sweeping components, opens
// no debug stream and prints nothing.
TEST_F(Messages, InitAndEnd) {
  EXPECT_EQ(acis_init(0, nullptr), 0);
  EXPECT_TRUE(acis::modeller_started());
  EXPECT_TRUE(acis::component_initialized(acis::Component::blending));
  EXPECT_TRUE(acis::component_initialized(acis::Component::sweeping));
  EXPECT_EQ(ACIS_Reader::dout(), nullptr);
  EXPECT_TRUE(idl_recorder::texts().empty());

  // The length 14 is strlen of the path; a debug file that cannot be opened is reported but
  // acis_init still returns 0 and dout stays null.
  drusk::IdlString bad{14, 0, const_cast<char*>("no/dir/dbg.txt")};
  void* argv[] = {&bad};
  EXPECT_EQ(acis_init(1, argv), 0);
  EXPECT_EQ(idl_recorder::texts(), Texts{"Error opening debug file no/dir/dbg.txt\n"});
  EXPECT_EQ(ACIS_Reader::dout(), nullptr);

  drusk::IdlString good{9, 0, const_cast<char*>("trace.txt")};
  argv[0] = &good;
  EXPECT_EQ(acis_init(1, argv), 0);
  ASSERT_NE(ACIS_Reader::dout(), nullptr);
  *ACIS_Reader::dout() << "Drusk calling voxels: " << '\n';
  // acis_end_ closes the debug stream, so the line written above is on disk, and it also stops the
  // modeller and clears the kernel component.
  EXPECT_EQ(acis_end_(), 0);
  EXPECT_EQ(ACIS_Reader::dout(), nullptr);
  EXPECT_FALSE(acis::modeller_started());
  EXPECT_FALSE(acis::component_initialized(acis::Component::kernel));
  EXPECT_EQ(read_text("trace.txt"), "Drusk calling voxels: \n");  // complete and closed
}

// handle_outcome returns 1 for a default outcome and prints nothing; for a failed outcome it
// returns 0 and prints "ERROR: " and the failure's text on standard output.
TEST(HandleOutcome, PrintsFailuresOnStandardOutput) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(handle_outcome(acis::outcome()), 1);
  EXPECT_EQ(handle_outcome(acis::outcome(acis::kNotRigid)), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: transform is not a rigid motion\n");
}
