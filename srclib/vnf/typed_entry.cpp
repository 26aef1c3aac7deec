// The one routine behind every typed reader and writer entry point: see
// typed_entry.h.  Texts pass through the process-wide string scratch, never
// through IDL's own storage, and nothing is copied back into IDL beyond the
// counts the caller's arrays were sized for.
#include "srclib/vnf/typed_entry.h"

#include <algorithm>
#include <array>

namespace tivlo::typed {
namespace {

constexpr int32_t kMaxLabels = ReadWriteStr::kLabels;

// vnf_slwrite converts its six texts into texts of its own.
struct WriteTexts {
  static constexpr size_t kLen = 240;
  char text[6][kLen];
};
WriteTexts g_write_texts;

struct Buffer {
  char* text;
  size_t len;  // the fixed length (per element for label arrays)
};

Buffer buffer(Text t) {
  ReadWriteStr& s = read_write_str();
  const auto i = static_cast<int>(t);
  if (t == Text::Tlabel) return {s.tlabel, sizeof s.tlabel};
  if (t == Text::Comment) return {s.comment, sizeof s.comment};
  if (t <= Text::Label3)
    return {&s.labels[i - static_cast<int>(Text::Label0)][0][0], ReadWriteStr::kLabelLen};
  return {g_write_texts.text[i - static_cast<int>(Text::Own0)], WriteTexts::kLen};
}

void run(const SlotMap& m, void** argv) {
  std::array<void*, kMaxSlots> args{};
  std::copy_n(argv, m.worker.args, args.begin());

  std::array<int32_t, 2> capped{};
  for (size_t i = 0; i < m.capped.size(); ++i) {
    const int slot = m.capped[i];
    if (slot < 0) continue;
    capped[i] = std::min(*arg<int32_t>(argv, slot), kMaxLabels);
    args[static_cast<size_t>(slot)] = &capped[i];
  }

  std::array<size_t, 6> lengths{};
  size_t n = 0;
  for (const TextSlot& t : m.texts) {
    if (t.slot < 0) continue;
    const Buffer b = buffer(t.text);
    if (m.flow == Flow::In && t.width >= 0) {
      if (t.count < 0) {
        byt2char(argv[t.slot], arg<int32_t>(argv, t.width), b.text, b.len);
      } else {
        const int32_t maximum = kMaxLabels;
        bytarr2char(argv[t.slot], arg<int32_t>(argv, t.count), arg<int32_t>(argv, t.width), b.text,
                    &maximum, b.len);
      }
    }
    args[static_cast<size_t>(t.slot)] = b.text;
    lengths[n++] = b.len;
  }

  m.worker.call(args.data(), lengths.data());

  if (m.flow != Flow::Out) return;
  for (const TextSlot& t : m.texts) {
    if (t.slot < 0 || t.width < 0) continue;
    const Buffer b = buffer(t.text);
    if (t.count < 0) {
      char2byt(argv[t.slot], arg<int32_t>(argv, t.width), b.text, b.len);
      continue;
    }
    // The count may come from the dataset (NGD, VTX) or from a refused one;
    // the capacity (already bounded by the scratch) is what the caller's
    // array was sized for.
    const int32_t count = std::clamp(
        std::min(*arg<int32_t>(args.data(), t.count), *arg<int32_t>(args.data(), t.capacity)), 0,
        kMaxLabels);
    chararr2byt(argv[t.slot], arg<int32_t>(argv, t.width), &count, b.text, b.len);
  }
}

}  // namespace

void run_entry(std::span<const SlotMap> maps, Entry entry, int argc, void** argv) noexcept {
  // Only the message lines allocate; a failure there ends the call.
  no_throw(nullptr, [&] {
    if (!check_argc(entry, argc)) return;
    for (const SlotMap& m : maps) {
      if (m.entry == entry && m.argc == argc) {
        run(m, argv);
        return;
      }
    }
  });
}

}  // namespace tivlo::typed
