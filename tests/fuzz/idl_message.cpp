// The IDL message service the fuzz targets stand in for IDL's: each line is
// formatted as IDL would, then dropped.  Linked into each target that drives
// the IDL layer, which finds it by name as it finds IDL's.
#include <cstdarg>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) void IDL_Message(int, int, const char* format,
                                                                   ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
}
