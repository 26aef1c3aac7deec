// The few operating-system calls of the run-time layer that differ between
// POSIX and Windows, behind one small interface: positioned reads and writes,
// file identity, opening in binary mode, scratch files, cutting a file,
// committing it to disk, large pages for a buffer, and finding a routine by
// name in the process or in one module of it.  The rest of platform/ calls
// these and never the system directly.
#ifndef TIVLO_OS_IO_H
#define TIVLO_OS_IO_H

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
// clang-format off
#include <windows.h>  // first: psapi.h needs its types
#include <io.h>
#include <psapi.h>
// clang-format on
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace os {

// Which file an open descriptor or a path is: two names of one file compare
// equal.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool valid = false;
  bool operator==(const FileId& o) const {
    return valid && o.valid && volume == o.volume && index == o.index;
  }
};

#ifdef _WIN32

inline FileId id_of_handle(HANDLE h) {
  FileId id;
  BY_HANDLE_FILE_INFORMATION info;
  if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) {
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.valid = true;
  }
  return id;
}

inline FileId file_id(int fd) {
  return id_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

inline FileId path_id(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FileId{};
  FileId id = id_of_handle(h);
  CloseHandle(h);
  return id;
}

// One positioned transfer; returns the bytes moved, 0 at the end, -1 on error.
inline int64_t pread(int fd, void* buf, size_t n, int64_t offset) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  if (!ReadFile(h, buf, want, &got, &ov)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

inline int64_t pwrite(int fd, const void* buf, size_t n, int64_t offset) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD put = 0;
  const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  if (!WriteFile(h, buf, want, &put, &ov)) return -1;
  return put;
}

inline int open_file(const std::string& path, int flags) {
  return ::_open(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// A file of no name that goes away when it is closed.
inline int open_scratch() {
  char dir[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, "fio", 0, name) == 0) return -1;
  return ::_open(name, _O_RDWR | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY | _O_TRUNC,
                 _S_IREAD | _S_IWRITE);
}

inline bool truncate(int fd, int64_t size) {
  return ::_chsize_s(fd, size) == 0;
}
inline bool commit(int fd) {
  return ::_commit(fd) == 0;
}
inline int close(int fd) {
  return ::_close(fd);
}
inline int unlink(const char* path) {
  return ::_unlink(path);
}

// Large pages are not asked for: they need a privilege a process seldom has.
inline void advise_large_pages(void* /*p*/, size_t /*n*/) {}

// Text files keep the same bytes as on POSIX: binary mode, no CR LF.
constexpr const char* kTextCreate = "w+b";
constexpr const char* kTextUpdate = "r+b";
constexpr const char* kTextRead = "rb";

// A routine exported by any module of the process.
inline void* process_symbol(const char* name) {
  HMODULE modules[512];
  DWORD bytes = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return nullptr;
  const DWORD n = bytes / sizeof(HMODULE);
  for (DWORD i = 0; i < n && i < 512; ++i) {
    if (FARPROC p = GetProcAddress(modules[i], name)) return reinterpret_cast<void*>(p);
  }
  return nullptr;
}

// A routine of the module that holds `anchor` (so that a name several
// modules export is taken from that one), else of any module.
inline void* sibling_symbol(const void* anchor, const char* name) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(anchor), &module)) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  }
  return process_symbol(name);
}

#else

inline FileId id_of_stat(const struct stat& st) {
  FileId id;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  id.valid = true;
  return id;
}

inline FileId file_id(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? id_of_stat(st) : FileId{};
}

inline FileId path_id(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? id_of_stat(st) : FileId{};
}

inline int64_t pread(int fd, void* buf, size_t n, int64_t offset) {
  return ::pread(fd, buf, n, static_cast<off_t>(offset));
}

inline int64_t pwrite(int fd, const void* buf, size_t n, int64_t offset) {
  return ::pwrite(fd, buf, n, static_cast<off_t>(offset));
}

inline int open_file(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

inline int open_scratch() {
  char name[] = "/tmp/fio-scratch-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::unlink(name);
  return fd;
}

inline bool truncate(int fd, int64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
inline bool commit(int fd) {
  return ::fsync(fd) == 0;
}
inline int close(int fd) {
  return ::close(fd);
}
inline int unlink(const char* path) {
  return ::unlink(path);
}

// Asks the system to back [p, p + n) with large pages (transparent huge
// pages on Linux; elsewhere nothing).  Only a hint: it may be refused.
inline void advise_large_pages(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  ::madvise(p, n, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

constexpr const char* kTextCreate = "w+e";
constexpr const char* kTextUpdate = "r+e";
constexpr const char* kTextRead = "re";

inline void* process_symbol(const char* name) {
  return dlsym(RTLD_DEFAULT, name);
}

inline void* sibling_symbol(const void* anchor, const char* name) {
  Dl_info info{};
  void* handle = nullptr;
  if (dladdr(anchor, &info) != 0 && info.dli_fname != nullptr)
    handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return process_symbol(name);
  void* sym = dlsym(handle, name);
  // RTLD_NOLOAD took a reference; the module stays loaded through its own.
  dlclose(handle);
  return sym;
}

#endif

}  // namespace os

#endif
