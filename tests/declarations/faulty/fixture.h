/* The fixture library's exports with the faults the check must find: a
   hidden length left out, an entry point not declared, a member declared
   with another parameter count, and a class not declared at all. */
#ifndef FIXTURE_H
#define FIXTURE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void fixture_name_(const char* name, int32_t* status);

#ifdef __cplusplus
}

namespace fixture {

class Attribute {
 public:
  explicit Attribute(int id);
  virtual ~Attribute();
  virtual int id() const;
  void rename(const char* name);

 private:
  int id_;
};

}  // namespace fixture
#endif

#endif
