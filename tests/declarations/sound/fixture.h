/* The fixture library's exports, declared as it defines them. */
#ifndef FIXTURE_H
#define FIXTURE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fixture_name: *status 0 for a name. */
void fixture_name_(const char* name, int32_t* status, size_t name_len);

/* fixture_entry: an entry point. */
void fixture_entry_(int argc, void** argv);

#ifdef __cplusplus
}

namespace fixture {

class Attribute {
 public:
  explicit Attribute(int id);
  virtual ~Attribute();
  virtual int id() const;
  void rename(const char* name, int length);

 private:
  int id_;
};

/* An entity: its destructor is left implicit here. */
class Entity {
 public:
  virtual int kind() const;
};

}  // namespace fixture
#endif

#endif
