// A library whose exports the declaration check is tried on: a C routine
// with a hidden character length, an IDL-style entry point and two C++
// classes with virtual members, as the deliverables export them.
#include <cstddef>
#include <cstdint>

#define FIXTURE_API extern "C" __attribute__((visibility("default")))

FIXTURE_API void fixture_name_(const char* name, int32_t* status, size_t name_len) {
  *status = name != nullptr && name_len > 0 ? 0 : 1;
}

FIXTURE_API void fixture_entry_(int argc, void** argv) {
  if (argc > 0 && argv != nullptr) argv[0] = nullptr;
}

namespace fixture {

class __attribute__((visibility("default"))) Attribute {
 public:
  explicit Attribute(int id);
  virtual ~Attribute();
  virtual int id() const;
  void rename(const char* name, int length);

 private:
  int id_;
};

Attribute::Attribute(int id) : id_(id) {}
Attribute::~Attribute() = default;
int Attribute::id() const {
  return id_;
}
void Attribute::rename(const char* name, int length) {
  id_ = name != nullptr ? length : 0;
}

class __attribute__((visibility("default"))) Entity {
 public:
  virtual ~Entity();
  virtual int kind() const;
};

Entity::~Entity() = default;
int Entity::kind() const {
  return 1;
}

}  // namespace fixture
