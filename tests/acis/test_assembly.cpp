// The assembly model: DLList, parts, assemblies and their boxes.
#include "helpers.h"
#include "lib/acis/assembly.h"

namespace {

int a = 1, b = 2, c = 3, d = 4;

std::vector<void*> from_head(DLList& l) {
  std::vector<void*> out;
  l.reset();
  for (int i = 0; i < l.size(); ++i) out.push_back(l.getAndStep());
  return out;
}

}  // namespace

// add_element appends each part after the last one, so a walk from the head gives pa, pb, pc in
// insertion order, and the list is a circle that next and prev wrap around.
TEST(DLList, InsertionOrderAndWrapping) {
  Assembly asm_;
  Part pa, pb, pc;
  asm_.add_element(&pa);
  asm_.add_element(&pb);
  asm_.add_element(&pc);
  DLList& l = *asm_.get_elements();
  EXPECT_EQ(from_head(l), (std::vector<void*>{&pa, &pb, &pc}));
  // from_head leaves the cursor moved, so it is put back on the head before the relative reads
  // below.
  l.reset();
  EXPECT_EQ(l.next(3), &pa);  // three steps round a three-link circle
  // By these expectations next and prev count from the cursor without moving it. next(1) from pa
  // gives pb, and prev(1) from pa wraps back to pc. Counts of 0 and -2 both give pa itself.
  EXPECT_EQ(l.next(1), &pb);
  EXPECT_EQ(l.prev(1), &pc);
  EXPECT_EQ(l.next(0), &pa);
  EXPECT_EQ(l.prev(-2), &pa);
  l.cleanOut();  // the parts live on the stack
}

TEST(DLList, CursorOperations) {
  DLList l;
  // An empty list answers get and cutLink with null rather than failing.
  EXPECT_EQ(l.get(), nullptr);
  EXPECT_EQ(l.cutLink(), nullptr);
  l.insertLink(&a);
  EXPECT_EQ(l.get(), &a);
  EXPECT_EQ(l.next(), &a);
  EXPECT_EQ(l.prev(), &a);
  // Cutting the only link empties the list: head and current both become null and size drops to 0.
  EXPECT_EQ(l.cutLink(), &a);
  EXPECT_EQ(l.head, nullptr);
  EXPECT_EQ(l.current, nullptr);
  EXPECT_EQ(l.size(), 0);

  for (int* p : {&a, &b, &c}) l.insertLink(p);  // each after the cursor
  EXPECT_EQ(from_head(l), (std::vector<void*>{&a, &b, &c}));
  l.reset();
  EXPECT_EQ(l.cutLink(), &a);  // cutting head makes the next link head and cursor
  EXPECT_EQ(l.head->data, &b);
  EXPECT_EQ(l.get(), &b);
  l.moveTo(&d);  // absent: the cursor stays
  EXPECT_EQ(l.get(), &b);
  l.moveTo(&c);
  EXPECT_EQ(l.get(), &c);
  // changeTo replaces the data of the link under the cursor (c) in place, so the list reads b, d.
  l.changeTo(&d);
  EXPECT_EQ(from_head(l), (std::vector<void*>{&b, &d}));
  l.reset();
  // getAndBack returns the cursor's item and then steps backward. From the head b that wraps to
  // the last link d, and step wraps forward again to b.
  EXPECT_EQ(l.getAndBack(), &b);
  EXPECT_EQ(l.get(), &d);
  l.step();
  EXPECT_EQ(l.get(), &b);
}

// Unnamed elements report a fixed default text. Part takes a name, an id, a number and an original
// name. A null original name falls back to the name, as p shows; q keeps "b" over "b_001".
TEST(Elements, NamesAndNumbers) {
  Part unnamed;
  EXPECT_STREQ(unnamed.get_name(), "No name assigned");
  EXPECT_EQ(unnamed.type(), PART_TYPE);
  Assembly group;
  EXPECT_STREQ(group.get_name(), "No name assigned");
  EXPECT_EQ(group.type(), ASSEMBLY_TYPE);
  Part p("a", 5, 3, nullptr);
  EXPECT_STREQ(p.get_orig_name(), "a");
  EXPECT_EQ(p.get_id(), 5);
  EXPECT_EQ(p.get_number(), 3);
  EXPECT_EQ(p.color, 0);
  EXPECT_EQ(p.get_body(), nullptr);
  Part q("b_001", 0, 1, "b");
  EXPECT_STREQ(q.get_orig_name(), "b");
}

TEST(Elements, BoxesOfPartsAndAssemblies) {
  auto* near_part = new Part("near", 0, 1, nullptr);
  near_part->set_body(acis_test::cuboid_at(0, 0, 0, 1, 1, 1));
  auto* far_part = new Part("far", 0, 2, nullptr);
  far_part->set_body(acis_test::cuboid_at(4, 5, 6, 5, 6, 7));
  Assembly single;
  single.add_element(near_part);
  // Computing the box also marks it valid, so later calls return the kept box.
  EXPECT_NEAR(single.element_box().high().x(), 1.0, 1e-7);
  EXPECT_EQ(single.box_valid, 1);
  // single is emptied here so that near_part is released only once, through both at the end.
  single.get_elements()->cleanOut();

  auto* both = new Assembly("both", 0);
  both->add_element(near_part);
  both->add_element(far_part);
  const acis::SPAbox& box = both->element_box();
  EXPECT_NEAR(box.low().x(), 0.0, 1e-7);
  EXPECT_NEAR(box.high().z(), 7.0, 1e-7);
  // The kept box does not follow later changes of a body.
  acis::api_apply_transf(far_part->get_body(), acis::translate_transf(acis::SPAvector(10, 0, 0)));
  // The kept box still ends at x = 5 although far_part moved 10 along x. Only get_box sees the
  // body at 15.
  EXPECT_NEAR(both->element_box().high().x(), 5.0, 1e-7);
  EXPECT_NEAR(get_box(far_part).high().x(), 15.0, 1e-7);  // computed anew
  // loosen widens every side by 1e-6: low x 0 becomes -1e-6 and high z 7 becomes 7 + 1e-6.
  const acis::SPAbox grown = loosen(box);
  EXPECT_NEAR(grown.low().x(), -1e-6, 1e-12);
  EXPECT_NEAR(grown.high().z(), 7.0 + 1e-6, 1e-9);
  delete both;  // with both parts and their bodies
}

TEST(Elements, EmptyAssemblyReportsAndKeepsNoBox) {
  idl_recorder::clear();
  Assembly empty;
  // With no elements, compute_box reports through the recorder and leaves box_valid at 0.
  empty.compute_box();
  EXPECT_EQ(empty.box_valid, 0);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"Assembly with no elements in Assembly::compute_box()"});
  EXPECT_EQ(idl_recorder::lines()[0].action, 0x40004);
}

// Boxes of a shell and of its faces are found for a cuboid spanning x 2..3. The smallest low x
// over all faces must equal the solid's low x of 2.
TEST(Elements, FaceAndShellBoxesThroughTheOwnerChain) {
  acis::BODY* body = acis_test::cuboid_at(2, 0, 0, 3, 1, 1);
  acis::SHELL* shell = body->lump()->shell();
  EXPECT_NEAR(get_box(shell).low().x(), 2.0, 1e-7);
  double lowest = 1e9;
  for (acis::FACE* f = shell->face(); f != nullptr; f = f->next())
    lowest = std::min(lowest, get_box(f).low().x());
  EXPECT_NEAR(lowest, 2.0, 1e-7);
  acis::delete_body(body);
}
