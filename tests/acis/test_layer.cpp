// The modeller layer: solids against their exact volumes, transforms, ray
// hits, containment, boxes, slices and the error block.
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <cmath>
#include <numbers>

#include "helpers.h"

using namespace acis;
using acis_test::volume;
constexpr double kPi = std::numbers::pi;

namespace {

struct HitView {
  std::string type;
  double param;
};

// Casts the ray and copies each hit, in list order, into a HitView before freeing the list.
// SPAunit_vector normalises d, so ray_param is a distance: from (-1, -1, 0.5) along (1, 1, 0) the
// first edge lies at sqrt(2). A wanted of 0 returns every hit and 1 returns the first only, as the
// cube test shows.
std::vector<HitView> ray(BODY* b, SPAposition p, SPAvector d, int wanted = 0) {
  hit* hits = nullptr;
  EXPECT_TRUE(api_raytest_body(p, SPAunit_vector(d), SPAresabs, wanted, b, hits).ok());
  std::vector<HitView> out;
  for (hit* h = hits; h != nullptr; h = h->next)
    out.push_back({h->entity_hit->type_name(), h->ray_param});
  // The type names were copied into std::string above, so nothing in the returned vector points
  // into the freed list.
  delete_hit_list(hits);
  return out;
}

// ASSERT_EQ on the sizes returns from this helper alone, so the loop never indexes past the
// shorter list. Hits are then compared pairwise, in order, by type name and by parameter to within
// 1e-7.
void expect_hits(const std::vector<HitView>& got, const std::vector<HitView>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << "hit " << i;
    EXPECT_NEAR(got[i].param, want[i].param, 1e-7) << "hit " << i;
  }
}

// Starting from point_unknown means a refused query reports point_unknown rather than a stale
// value, because a refused call leaves c untouched.
point_containment contains(BODY* b, SPAposition p) {
  point_containment c = point_unknown;
  EXPECT_TRUE(api_point_in_body(p, b, c, true).ok());
  return c;
}

}  // namespace

// Each primitive is checked against its closed form, with a tolerance relative to the expected
// volume: 1e-6 * 6 for the cuboid.
TEST(Primitives, VolumesAreExact) {
  struct Case {
    const char* what;
    // A captureless lambda converts to this plain function pointer, so each case row can hold its
    // own maker.
    outcome (*make)(BODY*&);
    double volume;
  };
  // The frustum arguments are height, two base radii and top radius. The frustum (h 3, R 2, r 1)
  // is pi*h/3*(R^2+Rr+r^2) = 7pi; the cone (h 3, r 1) is pi. The sphere of radius 0.5 is pi/6, and
  // the torus (3, 1) is 2*pi^2*R*r^2 = 6pi^2.
  const Case cases[] = {
      {"sphere", [](BODY*& b) { return api_make_sphere(0.5, b); }, 4.0 / 3.0 * kPi * 0.125},
      {"cylinder", [](BODY*& b) { return api_make_frustum(2.0, 1.0, 1.0, 1.0, b); }, 2.0 * kPi},
      {"frustum", [](BODY*& b) { return api_make_frustum(3.0, 2.0, 2.0, 1.0, b); },
       kPi * 3.0 / 3.0 * (4.0 + 2.0 + 1.0)},
      {"cone", [](BODY*& b) { return api_make_frustum(3.0, 1.0, 1.0, 0.0, b); }, kPi},
      {"cuboid", [](BODY*& b) { return api_make_cuboid(1.0, 2.0, 3.0, b); }, 6.0},
      {"torus", [](BODY*& b) { return api_make_torus(3.0, 1.0, b); }, 2.0 * kPi * kPi * 3.0},
  };
  for (const Case& c : cases) {
    BODY* b = nullptr;
    ASSERT_TRUE(c.make(b).ok()) << c.what;
    EXPECT_NEAR(volume(b), c.volume, 1e-6 * c.volume) << c.what;
    delete_body(b);
  }
}

// A height of 4 spans z from -2 to 2. The base radius of 2, not the top radius of 1, sets the
// box's x extent.
TEST(Primitives, FrustumIsCentredOnTheOrigin) {
  BODY* b = nullptr;
  ASSERT_TRUE(api_make_frustum(4.0, 2.0, 2.0, 1.0, b).ok());
  const SPAbox box = get_body_box(b, nullptr, false);
  EXPECT_NEAR(box.low().z(), -2.0, 1e-7);
  EXPECT_NEAR(box.high().z(), 2.0, 1e-7);
  EXPECT_NEAR(box.low().x(), -2.0, 1e-7);  // the base is the wider end
  delete_body(b);
}

// Zero, negative and NaN dimensions are all refused with the same number. b must still be nullptr
// after all six calls, so no refused call hands back a body.
TEST(Primitives, BadDimensionsAreRefused) {
  BODY* b = nullptr;
  EXPECT_EQ(api_make_sphere(0.0, b).error_number(), kBadDimension);
  EXPECT_EQ(api_make_sphere(-1.0, b).error_number(), kBadDimension);
  EXPECT_EQ(api_make_frustum(1.0, 0.0, 0.0, 0.0, b).error_number(), kBadDimension);
  EXPECT_EQ(api_make_frustum(0.0, 1.0, 1.0, 1.0, b).error_number(), kBadDimension);
  EXPECT_EQ(api_make_cuboid(1.0, 0.0, 1.0, b).error_number(), kBadDimension);
  EXPECT_EQ(api_make_cuboid(1.0, NAN, 1.0, b).error_number(), kBadDimension);
  EXPECT_EQ(b, nullptr);
  EXPECT_STREQ(find_err_mess(kBadDimension), "dimension must be positive");
}

TEST(Sweeps, ParallelogramSweptIntoACube) {
  FACE* face = nullptr;
  ASSERT_TRUE(api_make_plface({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, face).ok());
  BODY* sheet = nullptr;
  ASSERT_TRUE(api_mk_by_faces(nullptr, 1, &face, sheet).ok());
  EXPECT_EQ(sheet->lump()->shell()->face(), face);
  ASSERT_TRUE(api_sw_face_vec(face, SPAvector(0, 0, 1), 0.0, false, 2).ok());
  ENTITY_LIST caps;
  ASSERT_TRUE(api_cover_sheet(sheet, nullptr, caps, false).ok());
  EXPECT_NEAR(volume(sheet), 1.0, 1e-9);
  EXPECT_EQ(contains(sheet, {0.5, 0.5, 0.5}), point_inside);
  delete_body(sheet);
}

// A 2 x 1 face is swept 3 along -z. Its volume is 2*1*3 = 6, and (1, 0.5, -1.5) is the centre of
// the resulting block.
TEST(Sweeps, SweepAgainstTheNormalStillGivesASolid) {
  FACE* face = nullptr;
  ASSERT_TRUE(api_make_plface({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, face).ok());
  BODY* sheet = nullptr;
  ASSERT_TRUE(api_mk_by_faces(nullptr, 1, &face, sheet).ok());
  ASSERT_TRUE(api_sw_face_vec(face, SPAvector(0, 0, -3), 0.0, false, 2).ok());
  EXPECT_NEAR(volume(sheet), 6.0, 1e-9);
  EXPECT_EQ(contains(sheet, {1, 0.5, -1.5}), point_inside);
  delete_body(sheet);
}

// The fourth point repeats the first, which closes the wire. Covering gives one triangle of area
// 0.5, and sweeping it 3 along its normal gives 1.5.
TEST(Sweeps, TrianglePrismFromACoveredWire) {
  const SPAposition pts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  BODY* wire = nullptr;
  ASSERT_TRUE(api_make_wire(nullptr, 4, pts, wire).ok());
  ENTITY_LIST faces;
  ASSERT_TRUE(api_cover_wires(wire, nullptr, faces).ok());
  ASSERT_EQ(faces.count(), 1);
  ASSERT_TRUE(api_sw_face_norm(static_cast<FACE*>(faces[0]), 3.0, 0.0, false, 2).ok());
  ENTITY_LIST caps;
  ASSERT_TRUE(api_cover_sheet(wire, nullptr, caps, false).ok());
  EXPECT_NEAR(volume(wire), 1.5, 1e-9);
  delete_body(wire);
}

// Without the closing point the wire stays open. Covering fails with kCoverFailed and adds nothing
// to faces.
TEST(Sweeps, OpenWireCannotBeCovered) {
  const SPAposition pts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  BODY* wire = nullptr;
  ASSERT_TRUE(api_make_wire(nullptr, 3, pts, wire).ok());
  ENTITY_LIST faces;
  EXPECT_EQ(api_cover_wires(wire, nullptr, faces).error_number(), kCoverFailed);
  EXPECT_EQ(faces.count(), 0);
  delete_body(wire);
}

// The wedge face runs from x 0 to R+2r and z from -2r to 2r, so it covers the tube's whole
// cross-section (x 2..4, z -1..1). Revolving it by angle - 2pi = -pi/2 gives a quarter-turn wedge.
// Removing that leaves three quarters of 6pi^2, that is 4.5pi^2.
TEST(Sweeps, TorusSectionByRevolvedWedgeAndSubtraction) {
  // A torus with a quarter of the ring cut away, as the torus builder does it.
  const double R = 3.0, r = 1.0, angle = 1.5 * kPi;
  BODY* torus = nullptr;
  ASSERT_TRUE(api_make_torus(R, r, torus).ok());
  FACE* face = nullptr;
  ASSERT_TRUE(api_make_plface({0, 0, -2 * r}, {0, 0, 2 * r}, {R + 2 * r, 0, -2 * r}, face).ok());
  BODY* wedge = nullptr;
  ASSERT_TRUE(api_mk_by_faces(nullptr, 1, &face, wedge).ok());
  ASSERT_TRUE(api_sw_face_axis(face, {0, 0, 0}, z_axis, angle - 2 * kPi, 0.0, false, 2).ok());
  ENTITY_LIST caps;
  ASSERT_TRUE(api_cover_sheet(wedge, nullptr, caps, false).ok());
  // The first argument is the tool that gets consumed, so only the torus is deleted below.
  ASSERT_TRUE(api_subtract(wedge, torus).ok());  // deletes the wedge
  EXPECT_NEAR(volume(torus), 2 * kPi * kPi * R * r * r * angle / (2 * kPi), 1e-5);
  delete_body(torus);
}

// A 4-unit cube minus a unit sphere at its centre. The centre becomes outside, while a point at x
// = 1.5 stays in the remaining material.
TEST(Booleans, CuboidMinusSphere) {
  BODY* box = acis_test::cuboid_at(-2, -2, -2, 2, 2, 2);
  BODY* ball = acis_test::sphere_at(0, 0, 0, 1);
  ASSERT_TRUE(api_subtract(ball, box).ok());
  EXPECT_NEAR(volume(box), 64.0 - 4.0 / 3.0 * kPi, 1e-6);
  EXPECT_EQ(contains(box, {0, 0, 0}), point_outside);
  EXPECT_EQ(contains(box, {1.5, 0, 0}), point_inside);
  delete_body(box);
}

// The 2 x 2 x 2 cuboid is centred on the origin. After the quarter turn and the shift of 5, it
// spans x 4..6 (see the box below), so (5.5, 0.5, 0.5) is inside.
TEST(Transforms, RigidMovesAndRefusals) {
  BODY* b = nullptr;
  ASSERT_TRUE(api_make_cuboid(2, 2, 2, b).ok());
  ASSERT_TRUE(api_apply_transf(b, rotate_transf(kPi / 2, z_axis)).ok());
  ASSERT_TRUE(api_apply_transf(b, translate_transf(SPAvector(5, 0, 0))).ok());
  EXPECT_EQ(contains(b, {5.5, 0.5, 0.5}), point_inside);
  EXPECT_EQ(contains(b, {0, 0, 0}), point_outside);

  const SPAtransf mirror =
      restore_transf(SPAmatrix(SPAvector(-1, 0, 0), SPAvector(0, 1, 0), SPAvector(0, 0, 1)),
                     SPAvector(), 1.0, true, false, false);
  const SPAtransf stretch =
      restore_transf(SPAmatrix(SPAvector(2, 0, 0), SPAvector(0, 1, 0), SPAvector(0, 0, 1)),
                     SPAvector(), 1.0, true, false, false);
  // A reflection, a one-axis stretch and a uniform scale are each refused with kNotRigid. The body
  // keeps its previous placement, which the next check confirms.
  for (const SPAtransf& bad : {mirror, stretch, scale_transf(2.0)})
    EXPECT_EQ(api_apply_transf(b, bad).error_number(), kNotRigid);
  EXPECT_EQ(contains(b, {5.5, 0.5, 0.5}), point_inside);  // unchanged

  // Folding the transform keeps the body in place without a transform.
  ASSERT_TRUE(api_change_body_trans(b, nullptr, false).ok());
  // After folding, the placement lives in the geometry itself, so the box still spans x 4..6 with
  // no transform attached.
  EXPECT_EQ(b->transform(), nullptr);
  const SPAbox box = get_body_box(b, nullptr, false);
  EXPECT_NEAR(box.low().x(), 4.0, 1e-7);
  EXPECT_NEAR(box.high().x(), 6.0, 1e-7);
  delete_body(b);
}

// Positions multiply on the left, so in R * T the rotation acts first. (1,0,0) turns to (0,1,0),
// then shifts to (1,1,0); the inverse brings it back to (1,0,0).
TEST(Transforms, ProductAppliesLeftFactorFirst) {
  const SPAtransf t = rotate_transf(kPi / 2, z_axis) * translate_transf(SPAvector(1, 0, 0));
  const SPAposition p = SPAposition(1, 0, 0) * t;  // rotate to (0,1,0), then shift
  EXPECT_NEAR(p.x(), 1.0, 1e-12);
  EXPECT_NEAR(p.y(), 1.0, 1e-12);
  const SPAposition back = p * t.inverse();
  EXPECT_NEAR(back.x(), 1.0, 1e-12);
  EXPECT_NEAR(back.y(), 0.0, 1e-12);
}

// The ray parameters are distances along unit directions from the start point. From x = -1, the
// faces at x = 0 and 1 sit at 1 and 2; the corner diagonal meets (0,0,0) at sqrt(3) and (1,1,1) at
// 2*sqrt(3).
TEST(RayTest, CubeFacesEdgesAndVertices) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  const double s2 = std::sqrt(2.0), s3 = std::sqrt(3.0);
  // Through two faces.
  expect_hits(ray(cube, {-1, 0.5, 0.5}, {1, 0, 0}), {{"face", 1}, {"face", 2}});
  // Across two vertical edges, diagonally: each edge once, not once per face.
  expect_hits(ray(cube, {-1, -1, 0.5}, {1, 1, 0}), {{"edge", s2}, {"edge", 2 * s2}});
  // Along the bottom face: its two end edges.
  expect_hits(ray(cube, {-1, 0.3, 0}, {1, 0, 0}), {{"edge", 1}, {"edge", 2}});
  // Through two opposite corners.
  expect_hits(ray(cube, {-1, -1, -1}, {1, 1, 1}), {{"vertex", s3}, {"vertex", 2 * s3}});
  // From inside, only what lies ahead; and the first hit only.
  expect_hits(ray(cube, {0.5, 0.5, 0.5}, {1, 0, 0}), {{"face", 0.5}});
  expect_hits(ray(cube, {-1, 0.5, 0.5}, {1, 0, 0}, 1), {{"face", 1}});
  // A miss.
  EXPECT_TRUE(ray(cube, {-1, 2, 0.5}, {1, 0, 0}).empty());
  delete_body(cube);
}

// The diagonal ray's first hit must be reported as an EDGE. Both its vertices sit at x = y = 0,
// one unit apart in z, so it is the vertical edge shared by the faces x = 0 and y = 0. Its
// type_of_hit is hit_unknown.
TEST(RayTest, EdgeHitNamesTheSharedEdge) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  hit* hits = nullptr;
  ASSERT_TRUE(
      api_raytest_body({-1, -1, 0.5}, SPAunit_vector(1, 1, 0), SPAresabs, 0, cube, hits).ok());
  ASSERT_NE(hits, nullptr);
  auto* e = dynamic_cast<EDGE*>(hits->entity_hit);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(hits->type_of_hit, hit_unknown);
  const SPAposition a = e->start()->geometry()->coords(), b = e->end()->geometry()->coords();
  EXPECT_NEAR(a.x(), 0.0, 1e-9);
  EXPECT_NEAR(a.y(), 0.0, 1e-9);
  EXPECT_NEAR(b.x(), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(a.z() - b.z()), 1.0, 1e-9);
  delete_hit_list(hits);
  delete_body(cube);
}

// The unit sphere is centred on the origin, so axis rays from distance 2 meet it at 1 and 3.
// Passing through poles or a seam still yields face hits, not edge or vertex hits. The tangent ray
// at y = 1 yields no hit at all.
TEST(RayTest, SeamsAndPolesAreFaceHits) {
  BODY* ball = nullptr;
  ASSERT_TRUE(api_make_sphere(1.0, ball).ok());
  expect_hits(ray(ball, {0, 0, -2}, {0, 0, 1}), {{"face", 1}, {"face", 3}});  // both poles
  expect_hits(ray(ball, {-2, 0, 0}, {1, 0, 0}), {{"face", 1}, {"face", 3}});  // seam at x = 1
  EXPECT_TRUE(ray(ball, {-2, 1, 0}, {1, 0, 0}).empty());                      // tangent touch
  BODY* can = nullptr;
  ASSERT_TRUE(api_make_frustum(2.0, 1.0, 1.0, 1.0, can).ok());
  expect_hits(ray(can, {-2, 0, 0}, {1, 0, 0}), {{"face", 1}, {"face", 3}});  // cylinder seam
  delete_body(ball);
  delete_body(can);
}

// The cube placed at x 10..11 is hit at 10 and 11 from the origin, so its placement is honoured. A
// zero direction and a non-finite start are refused, with hits left nullptr.
TEST(RayTest, PlacedBodyIsHitWhereItLies) {
  BODY* cube = acis_test::cuboid_at(10, 0, 0, 11, 1, 1);
  expect_hits(ray(cube, {0, 0.5, 0.5}, {1, 0, 0}), {{"face", 10}, {"face", 11}});
  hit* hits = nullptr;
  EXPECT_EQ(
      api_raytest_body({0, 0, 0}, SPAunit_vector(0, 0, 0), SPAresabs, 0, cube, hits).error_number(),
      kZeroDirection);
  EXPECT_EQ(hits, nullptr);
  // Points that are not finite are refused (the kernel would not come back).
  EXPECT_EQ(
      api_raytest_body({-INFINITY, 0.5, 0.5}, SPAunit_vector(1, 0, 0), SPAresabs, 0, cube, hits)
          .error_number(),
      kNotFinite);
  EXPECT_EQ(hits, nullptr);
  point_containment c = point_inside;
  EXPECT_EQ(api_point_in_body({NAN, 0.5, 0.5}, cube, c, true).error_number(), kNotFinite);
  // c was preset to point_inside so that any write by the refused call would show.
  EXPECT_EQ(c, point_inside);  // untouched
  delete_body(cube);
}

TEST(RayTest, BoundedRaysFindTheSameHitsWithinTheirReach) {
  // Short rays inside, across and beside a sphere, a cylinder, a cone and
  // two boxes (one turned, so that its planes lie askew), each body moved
  // off the origin: the hits within max_distance are those of the
  // unbounded ray.
  BODY* ball = acis_test::sphere_at(0.3, -0.2, 0.1, 1.0);
  BODY* can = nullptr;
  ASSERT_TRUE(api_make_frustum(2.0, 0.8, 0.8, 0.8, can).ok());
  // By the product order shown above, each body is turned first and then shifted.
  ASSERT_TRUE(api_apply_transf(can, rotate_transf(0.7, SPAvector(1, 1, 0)) *
                                        translate_transf(SPAvector(0.1, 0.2, -0.3)))
                  .ok());
  BODY* cube = acis_test::cuboid_at(-0.9, -0.8, -0.7, 0.6, 0.9, 0.8);
  BODY* cone = nullptr;
  ASSERT_TRUE(api_make_frustum(2.0, 1.1, 1.1, 0.2, cone).ok());
  ASSERT_TRUE(api_apply_transf(cone, rotate_transf(-1.1, SPAvector(0.3, 1, 0.2)) *
                                         translate_transf(SPAvector(-0.2, 0.1, 0.3)))
                  .ok());
  BODY* turned = acis_test::cuboid_at(-0.7, -0.6, -0.9, 0.8, 0.5, 0.6);
  ASSERT_TRUE(api_apply_transf(turned, rotate_transf(0.9, SPAvector(1, -0.5, 0.7))).ok());
  // A fixed seed makes the 2500 rays the same on every run.
  uint32_t seed = 12345;
  auto uniform = [&](double lo, double hi) {
    // This is a linear congruential step; the uint32_t arithmetic wraps modulo 2^32.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits, divided by 2^24, give a value in [0, 1). For example, seed >> 8 = 2^23
    // yields the midpoint of [lo, hi).
    return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
  };
  int with_hits = 0;
  for (BODY* body : {ball, can, cube, cone, turned}) {
    for (int n = 0; n < 500; ++n) {
      const SPAposition p(uniform(-1.5, 1.5), uniform(-1.5, 1.5), uniform(-1.5, 1.5));
      // The offset on z means a draw of three zeros still gives a nonzero vector to normalise.
      const SPAunit_vector d(SPAvector(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 1e-3));
      const double reach = uniform(0.02, 0.6);
      hit* all = nullptr;
      hit* near = nullptr;
      ASSERT_TRUE(api_raytest_body(p, d, SPAresabs, 0, body, all).ok());
      // The trailing argument bounds the ray's reach. The result must agree with the unbounded
      // list cut at that reach.
      ASSERT_TRUE(api_raytest_body(p, d, SPAresabs, 0, body, near, reach).ok());
      std::vector<HitView> want, got;
      // Both lists are cut at reach, so any hit the bounded call gives past reach is not held
      // against it.
      for (hit* h = all; h != nullptr; h = h->next)
        if (h->ray_param <= reach) want.push_back({h->entity_hit->type_name(), h->ray_param});
      for (hit* h = near; h != nullptr; h = h->next)
        if (h->ray_param <= reach) got.push_back({h->entity_hit->type_name(), h->ray_param});
      delete_hit_list(all);
      delete_hit_list(near);
      with_hits += !want.empty();
      expect_hits(got, want);
    }
  }
  EXPECT_GT(with_hits, 150);  // enough rays meet the bodies
  for (BODY* b : {ball, can, cube, cone, turned}) delete_body(b);
}

// Points on a face or a corner count as boundary. One 3*SPAresabs beyond the face at x = 1, the
// point is outside.
TEST(Containment, InsideOutsideBoundary) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(contains(cube, {0.5, 0.5, 0.5}), point_inside);
  EXPECT_EQ(contains(cube, {1.5, 0.5, 0.5}), point_outside);
  EXPECT_EQ(contains(cube, {1.0, 0.5, 0.5}), point_boundary);
  EXPECT_EQ(contains(cube, {1.0, 1.0, 1.0}), point_boundary);
  EXPECT_EQ(contains(cube, {1.0 + 3 * SPAresabs, 0.5, 0.5}), point_outside);
  delete_body(cube);
}

TEST(Boxes, TightWorldBoxes) {
  BODY* ball = acis_test::sphere_at(1, 2, 3, 0.5);
  const SPAtransf t = ball->transform()->transform();
  const SPAbox box = get_body_box(ball, &t, false);
  EXPECT_NEAR(box.low().x(), 0.5, 1e-6);
  EXPECT_NEAR(box.low().y(), 1.5, 1e-6);
  EXPECT_NEAR(box.high().z(), 3.5, 1e-6);
  const SPAbox local = get_body_box(ball, nullptr, false);
  EXPECT_NEAR(local.low().x(), -0.5, 1e-6);

  BODY* other = acis_test::sphere_at(5, 0, 0, 1);
  ENTITY_LIST both;
  both.add(ball);
  both.add(other);
  SPAposition lo, hi;
  // The box over the list is the union of both spheres: x from 0.5 to 6, and y low -1 from the
  // sphere at (5, 0, 0).
  ASSERT_TRUE(api_get_entity_box(both, nullptr, lo, hi, false).ok());
  EXPECT_NEAR(lo.x(), 0.5, 1e-6);
  EXPECT_NEAR(hi.x(), 6.0, 1e-6);
  EXPECT_NEAR(lo.y(), -1.0, 1e-6);

  ENTITY_LIST none;
  SPAposition keep(7, 7, 7);
  // An empty list is refused with kNullEntity. keep, passed as both corners, is left at 7.
  EXPECT_EQ(api_get_entity_box(none, nullptr, keep, keep, false).error_number(), kNullEntity);
  EXPECT_EQ(keep.x(), 7.0);
  delete_body(ball);
  delete_body(other);
}

// Under the body transform the shell box is x 10..11. Each of the six faces is axis-aligned and
// planar, so its box is flat along one axis. Faces point back to the shell and the shell back to
// the cube.
TEST(Boxes, FaceAndShellBoxesUnderTheBodyTransform) {
  BODY* cube = acis_test::cuboid_at(10, 0, 0, 11, 1, 1);
  SHELL* shell = cube->lump()->shell();
  const SPAtransf t = cube->transform()->transform();
  const SPAbox sb = get_shell_box(shell, &t, false, nullptr);
  EXPECT_NEAR(sb.low().x(), 10.0, 1e-7);
  EXPECT_NEAR(sb.high().x(), 11.0, 1e-7);
  int faces = 0;
  for (FACE* f = shell->face(); f != nullptr; f = f->next()) {
    ++faces;
    EXPECT_EQ(f->shell(), shell);
    const SPAbox fb = get_face_box(f, &t, false, nullptr);
    EXPECT_TRUE(fb.x_range().length() < 1e-7 || fb.y_range().length() < 1e-7 ||
                fb.z_range().length() < 1e-7);
  }
  EXPECT_EQ(faces, 6);
  EXPECT_EQ(shell->lump()->body(), cube);
  delete_body(cube);
}

// An interval built with reversed ends stores them in order, giving [1, 3]. It overlaps [2.9, 7]
// but not [3.1, 7]. A default SPAbox is empty, and joining it with a box given by reversed corners
// still gives low x 0.
TEST(Boxes, IntervalsSpanEitherWay) {
  const SPAinterval i(3.0, 1.0);
  EXPECT_EQ(i.start_pt(), 1.0);
  EXPECT_EQ(i.end_pt(), 3.0);
  EXPECT_TRUE(i.contains(2.0));
  EXPECT_TRUE(i.overlaps(SPAinterval(2.9, 7.0)));
  EXPECT_FALSE(i.overlaps(SPAinterval(3.1, 7.0)));
  SPAbox b;
  EXPECT_TRUE(b.empty());
  b |= SPAbox({1, 1, 1}, {0, 0, 0});
  EXPECT_EQ(b.low().x(), 0.0);
}

namespace {

// curve_types has one entry per coedge, while points has one more. For a closed loop of n edges
// this gives n + 1 points, with the first equal to the last.
struct Polyline {
  std::vector<SPAposition> points;  // coedge start points, then the last end point
  bool closed = false;
  std::vector<int> curve_types;
};

// walk makes one Polyline per lump, from the wire of that lump's shell. The chain follows next()
// from the first coedge and stops at a null next or a coedge already taken. That stop is what ends
// a closed loop, whose next wraps back to the start.
std::vector<Polyline> walk(BODY* wire_body) {
  std::vector<Polyline> out;
  for (LUMP* l = wire_body->lump(); l != nullptr; l = l->next()) {
    Polyline pl;
    WIRE* w = l->shell()->wire();
    pl.closed = w->closed();
    std::vector<COEDGE*> chain{w->coedge()};
    // i indexes rather than iterates because push_back inside the loop can reallocate the vector.
    for (std::size_t i = 0; i < chain.size(); ++i) {
      COEDGE* n = chain[i]->next();
      if (n != nullptr && std::find(chain.begin(), chain.end(), n) == chain.end())
        chain.push_back(n);
    }
    for (COEDGE* c : chain) {
      pl.points.push_back(c->start()->geometry()->coords());
      pl.curve_types.push_back(c->edge()->geometry()->equation().type());
    }
    pl.points.push_back(chain.back()->end()->geometry()->coords());
    out.push_back(pl);
  }
  return out;
}

// plane_sheet builds a one-face sheet body on the plane through p with normal n, which serves as
// the slicing tool.
BODY* plane_sheet(SPAposition p, SPAunit_vector n) {
  return new BODY(new LUMP(
      new SHELL(new FACE(nullptr, nullptr, new PLANE(plane(p, n)), FORWARD), nullptr, nullptr),
      nullptr));
}

}  // namespace

// Slicing the unit cube at z = 0.5 and cleaning the wire leaves one closed loop of four straight
// edges. That loop has five points, all at z 0.5, with the last equal to the first.
TEST(Slice, CubeGivesOneClosedSquare) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  BODY* sheet = plane_sheet({0.5, 0.5, 0.5}, z_axis);
  BODY* cut = nullptr;
  ASSERT_TRUE(api_slice(sheet, cube, z_axis, cut).ok());
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(api_clean_wire(cut).ok());
  const auto lines = walk(cut);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  ASSERT_EQ(lines[0].points.size(), 5u);
  for (const auto& p : lines[0].points) EXPECT_NEAR(p.z(), 0.5, 1e-9);
  EXPECT_NEAR((lines[0].points.front() - lines[0].points.back()).len(), 0.0, 1e-9);
  for (int t : lines[0].curve_types) EXPECT_EQ(t, straight_type);
  delete_body(cut);
  delete_body(sheet);
  delete_body(cube);
}

// The cylinder is centred at z 0, so z 0.25 crosses it. Moved to x = 3, it cuts as a circle of
// radius 1 about (3, 0). Points at the start, middle and end of the parameter range are checked,
// and the start vertex must match the curve's start.
TEST(Slice, CylinderAcrossItsAxisGivesACircle) {
  BODY* can = nullptr;
  ASSERT_TRUE(api_make_frustum(2.0, 1.0, 1.0, 1.0, can).ok());
  ASSERT_TRUE(api_apply_transf(can, translate_transf(SPAvector(3, 0, 0))).ok());
  BODY* sheet = plane_sheet({0, 0, 0.25}, z_axis);
  BODY* cut = nullptr;
  ASSERT_TRUE(api_slice(sheet, can, z_axis, cut).ok());
  ASSERT_NE(cut, nullptr);
  const auto lines = walk(cut);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_EQ(lines[0].curve_types.front(), ellipse_type);
  // Curve points along the parameter range lie on the placed circle.
  COEDGE* c = cut->lump()->shell()->wire()->coedge();
  const SPAinterval range = c->edge()->param_range();
  for (double t : {range.start_pt(), range.mid_pt(), range.end_pt()}) {
    const SPAposition p = c->edge()->geometry()->equation().eval_position(t);
    EXPECT_NEAR(std::hypot(p.x() - 3, p.y()), 1.0, 1e-9);
    EXPECT_NEAR(p.z(), 0.25, 1e-9);
  }
  const SPAposition s = c->edge()->start()->geometry()->coords();
  const SPAposition e0 = c->edge()->geometry()->equation().eval_position(range.start_pt());
  EXPECT_NEAR((s - e0).len(), 0.0, 1e-9);
  delete_body(cut);
  delete_body(sheet);
  delete_body(can);
}

// The plane x = 0 contains the torus axis and crosses the tube at y = -3 and y = 3, giving two
// loops. The plane z = 5 misses the torus, whose z range is -1..1. The non-null preset checks that
// a miss succeeds and writes nullptr.
TEST(Slice, TorusGivesTwoLoopsAndAMissGivesNone) {
  BODY* ring = nullptr;
  ASSERT_TRUE(api_make_torus(3.0, 1.0, ring).ok());
  BODY* sheet = plane_sheet({0, 0, 0}, SPAunit_vector(1, 0, 0));
  BODY* cut = nullptr;
  ASSERT_TRUE(api_slice(sheet, ring, SPAunit_vector(1, 0, 0), cut).ok());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(walk(cut).size(), 2u);
  delete_body(cut);
  BODY* far = plane_sheet({0, 0, 5}, z_axis);
  BODY* none = reinterpret_cast<BODY*>(1);
  ASSERT_TRUE(api_slice(far, ring, z_axis, none).ok());
  EXPECT_EQ(none, nullptr);
  delete_body(far);
  delete_body(sheet);
  delete_body(ring);
}

// api_block turns each kind of throw into an outcome. A modeller error keeps its number;
// Standard_Failure and any unknown type become kKernelFailure; both allocation failures become
// kNoMemory. in_error_block is false after all of them, including the throwing ones.
TEST(ErrorBlock, ModellerErrorsBecomeTheOutcome) {
  EXPECT_TRUE(api_block([] {}).ok());
  EXPECT_EQ(api_block([] { sys_error(kSliceFailed); }).error_number(), kSliceFailed);
  EXPECT_EQ(api_block([] { check_outcome(outcome(kNotRigid)); }).error_number(), kNotRigid);
  EXPECT_EQ(api_block([] { throw Standard_Failure("kernel"); }).error_number(), kKernelFailure);
  EXPECT_EQ(api_block([] { throw std::bad_alloc(); }).error_number(), kNoMemory);
  // The kernel's own allocator failing is a lack of memory too, not a
  // kernel failure.
  EXPECT_EQ(api_block([] { throw Standard_OutOfMemory("no room"); }).error_number(), kNoMemory);
  EXPECT_STREQ(find_err_mess(kNoMemory), "not enough memory");
  EXPECT_EQ(api_block([] { throw 42; }).error_number(), kKernelFailure);
  EXPECT_FALSE(in_error_block());
  EXPECT_STREQ(find_err_mess(999), "unknown error");
}

// Only exhausted memory ends the work of a caller that takes other
// failures for a miss.
TEST(ErrorBlock, CheckMemoryThrowsOnlyForExhaustedMemory) {
  // kNoError, the other failures and the unknown 999 all pass silently. Only kNoMemory throws
  // bad_alloc, and inside api_block that comes back as kNoMemory.
  for (int number : {int{kNoError}, int{kKernelFailure}, int{kNullEntity}, int{kSliceFailed},
                     int{kNotFinite}, 999})
    EXPECT_NO_THROW(check_memory(outcome(number))) << number;
  EXPECT_THROW(check_memory(outcome(kNoMemory)), std::bad_alloc);
  EXPECT_EQ(api_block([] { check_memory(outcome(kNoMemory)); }).error_number(), kNoMemory);
}

// A body, its copy and a hit list are made and then freed inside this scope. The live byte count
// must return exactly to its starting value.
TEST(ErrorBlock, NoEntityIsLeftBehind) {
  const std::size_t before = acis_live_bytes();
  {
    BODY* b = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
    BODY* c = nullptr;
    ASSERT_TRUE(api_copy_body(b, c).ok());
    hit* h = nullptr;
    ASSERT_TRUE(api_raytest_body({-1, 0.5, 0.5}, x_axis, SPAresabs, 0, c, h).ok());
    delete_hit_list(h);
    delete_body(b);
    delete_body(c);
  }
  EXPECT_EQ(acis_live_bytes(), before);
}

// The test expects the modeller to be stopped on entry. Booleans count as initialised only between
// their initialise and terminate calls, and sweeping is never initialised here.
TEST(Modeller, StartStopAndComponents) {
  EXPECT_FALSE(modeller_started());
  api_start_modeller(0);
  api_initialize_booleans();
  EXPECT_TRUE(modeller_started());
  EXPECT_TRUE(component_initialized(Component::booleans));
  EXPECT_FALSE(component_initialized(Component::sweeping));
  api_terminate_booleans();
  EXPECT_FALSE(component_initialized(Component::booleans));
  api_stop_modeller();
  EXPECT_FALSE(modeller_started());
}
