// The ray-cast voxelizer: registered parts become an integer material map on
// a Cartesian or cylindrical grid.  voxels checks the grid, selects the
// parts and runs the vote; the ray routines cast the rays of one grid
// direction through one body and count, per cell, the directions that found
// material at the cell's centre; ThinObject records material that a ray
// crossed between two centres.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "platform/acis/acis.h"

enum CoordSys : int32_t { CARTESIAN = 0, CYLINDRICAL = 1, SPHERICAL = 2 };
enum Direction : int32_t { DIRX = 0, DIRY = 1, DIRZ = 2 };

// One grid: counts, centres (n per axis) and boundaries (n + 1 per axis).
struct Grid {
  int32_t nx, ny, nz;
  const double *hx, *hy, *hz;
  const double *fx, *fy, *fz;
  int64_t cell(int64_t i, int64_t j, int64_t k) const { return i + nx * (j + int64_t{ny} * k); }
};

// A thin object: material that a ray of direction dir met in cell (i, j, k)
// without covering that cell's centre.
class ThinObject {
 public:
  // a is the cell index along the ray, b and c the ray's other two grid
  // indices as the ray routines pass them.
  ThinObject(Direction d, int32_t a, int32_t b, int32_t c);

  static void Add(Direction d, int32_t a, int32_t b, int32_t c);
  // Number of records for cell (i, j, k); dirs (when given) receives the sum
  // of 1 per DIRX, 2 per DIRY and 4 per DIRZ record of the cell.
  static int32_t Match(int32_t i, int32_t j, int32_t k, int32_t* dirs);
  static void Reset();
  static int32_t List(std::ostream& out);

  ThinObject* next = nullptr;
  Direction dir;
  int32_t i, j, k;

  static ThinObject* top();
  static ThinObject* current();
};

// The process-wide thin-object list: records in order of addition (owned),
// and per cell the record count and direction sum, so that Match costs the
// same however many records there are.
struct ThinObjectList {
  struct CellKey {
    int32_t i, j, k;
    bool operator==(const CellKey&) const = default;
  };
  struct CellKeyHash {
    std::size_t operator()(const CellKey& c) const noexcept {
      return (static_cast<std::size_t>(static_cast<uint32_t>(c.i)) * 0x9E3779B97F4A7C15ull) ^
             (static_cast<std::size_t>(static_cast<uint32_t>(c.j)) * 0xC2B2AE3D27D4EB4Full) ^
             (static_cast<std::size_t>(static_cast<uint32_t>(c.k)) * 0x165667B19E3779F9ull);
    }
  };
  struct CellTally {
    int32_t count = 0;
    int32_t dirs = 0;
  };
  ThinObject* top = nullptr;      // ThinObject::top
  ThinObject* current = nullptr;  // ThinObject::current
  std::unordered_map<CellKey, CellTally, CellKeyHash> by_cell;
};
ThinObjectList& thin_objects();

// The material map of voxels; status 0 success, 1 refused coordinate
// system or not enough memory, 3 bad grid.  Every part number of the list
// that no part has is reported once ("Error in voxels - Part Number Too
// Big: " above the registered count, "Error in voxels - Part Number Too
// Small: " below 1) and the other parts are still cast, each once, with
// the material of its first place in the list.  Besides the map the run
// needs one byte per cell; without it ("Error in voxels - Not enough memory
// for the votes of <nx> x <ny> x <nz> cells") the map is unchanged, as on a
// bad grid or coordinate system.  Memory running out later ("Error in
// voxels - Out of memory while casting part <n>") leaves the map with the
// materials of the parts cast before part n.
int32_t voxels(int32_t cs, int32_t nx, int32_t ny, int32_t nz, const double* hx, const double* hy,
               const double* hz, const double* fx, const double* fy, const double* fz,
               int32_t nparts, const int32_t* parts, int32_t nmats, const int32_t* mats,
               int32_t* map);

// The votes of the part being cast: per cell of the grid (x fastest) the
// number of ray directions that found material at the cell's centre, and
// the index box of the cells voted for, so that the vote and the clearing
// after it visit those cells only (a part usually covers a small share of
// a large grid).
class Votes {
 public:
  // One byte per cell, all 0; std::bad_alloc when there is no room, also
  // for a cell count beyond the address space.
  explicit Votes(const Grid& g);
  void add(int32_t i, int32_t j, int32_t k) {
    ++count_[g_.cell(i, j, k)];
    lo_[0] = std::min(lo_[0], i), hi_[0] = std::max(hi_[0], i);
    lo_[1] = std::min(lo_[1], j), hi_[1] = std::max(hi_[1], j);
    lo_[2] = std::min(lo_[2], k), hi_[2] = std::max(hi_[2], k);
  }
  uint8_t at(int64_t cell) const { return count_[cell]; }
  bool empty() const { return lo_[0] > hi_[0]; }
  int32_t low(int axis) const { return lo_[axis]; }
  int32_t high(int axis) const { return hi_[axis]; }
  // Every count back to 0.
  void clear();

 private:
  // From calloc: the system hands out zeroed pages as they are first
  // touched, so a large grid costs time and memory only where parts are.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  const Grid& g_;
  std::unique_ptr<uint8_t[], Free> count_;
  int32_t lo_[3], hi_[3];
};

// Casts the rays of direction dir through body and adds a vote to every
// cell whose centre they find inside.  DIRY rays of a cylindrical grid go
// to ray2c.
int32_t ray2d(Votes& votes, const acis::SPAbox& box, acis::BODY* body, Direction dir, int32_t cs,
              const Grid& g);
// The theta rays of a cylindrical grid, as chords between theta centres;
// 1 for any direction other than DIRY.
int32_t ray2c(Votes& votes, const acis::SPAbox& box, acis::BODY* body, Direction dir, int32_t cs,
              const Grid& g);
// Start point and direction of a cylindrical ray segment (see raycast.cpp).
double set_start(int32_t cs, Direction dir, const double ends[2], double fixed, const void* unused,
                 double margin, const acis::SPAbox& box, acis::SPAposition& start,
                 acis::SPAunit_vector& direction, double& length, int32_t keep);
// Interval of x in the increasing list a of n entries: -1 before a[0], -2
// after a[n - 1], else the index lo with a[lo] <= x < a[lo + 1] (or an exact
// probe hit).
int32_t nearest(const double* a, int32_t n, double x);
// Whether a ray hit on an edge or vertex takes the ray into or out of the
// body; touch is set for a contact from outside that does not enter.
bool edge_vertex_switch(const char* type, bool inside, const acis::SPAposition& at,
                        const acis::SPAunit_vector& dir, acis::BODY* body, const acis::hit* hit,
                        bool& touch);
