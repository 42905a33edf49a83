// Clipboard verbs. The snapshot copies every format whose data lives in
// global memory, so that images, file lists and rich text survive a
// compression, not only the Unicode text.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "win32/win32_internal.h"

namespace tavrin::win32 {
namespace {

struct SavedFormat {
  UINT format = 0;
  std::vector<unsigned char> bytes;
};

class Win32Snapshot final : public shell::Clipboard::Snapshot {
 public:
  std::vector<SavedFormat> formats;
};

// Formats whose handle is a GDI object (or holds one, like the metafile
// picture) or belongs to the owner's own drawing: they are not global memory
// and cannot be copied byte for byte. Windows synthesises the bitmap from the
// DIB formats, which are kept. Private formats carry handles of any kind.
bool is_global_memory_format(UINT format) {
  switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
      return false;
    default:
      break;
  }
  if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) return false;
  if (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) return false;
  return true;
}

}  // namespace

bool Win32Platform::open() { return OpenClipboard(nullptr) != FALSE; }

void Win32Platform::close() { CloseClipboard(); }

std::optional<std::u16string> Win32Platform::text() {
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return std::nullopt;
  GlobalLockGuard lock(data);
  if (!lock.data()) return std::nullopt;
  // Up to the first NUL, but never past the block: a text without its NUL
  // must not make us read foreign memory.
  const SIZE_T capacity = GlobalSize(data) / sizeof(char16_t);
  const auto* units = static_cast<const char16_t*>(lock.data());
  SIZE_T length = 0;
  while (length < capacity && units[length] != u'\0') ++length;
  return std::u16string(units, length);
}

void Win32Platform::empty() { EmptyClipboard(); }

bool Win32Platform::set_text(std::u16string_view units) {
  GlobalBlock block((units.size() + 1) * sizeof(char16_t));
  if (!block.get()) return false;
  {
    GlobalLockGuard lock(block.get());
    if (!lock.data()) return false;
    auto* out = static_cast<char16_t*>(lock.data());
    std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
    out[units.size()] = u'\0';
  }
  if (!SetClipboardData(CF_UNICODETEXT, block.get())) return false;
  block.release();  // the system owns it now
  return true;
}

std::unique_ptr<shell::Clipboard::Snapshot> Win32Platform::snapshot() {
  auto saved = std::unique_ptr<Win32Snapshot>(new (std::nothrow) Win32Snapshot);
  if (!saved) return nullptr;
  try {
    UINT format = 0;
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      format = EnumClipboardFormats(format);
      if (format == 0) {
        // The end of the list, or a failure (the clipboard is not open).
        if (GetLastError() != ERROR_SUCCESS) return nullptr;
        break;
      }
      if (!is_global_memory_format(format)) continue;
      HANDLE data = GetClipboardData(format);
      if (!data) continue;  // announced but not rendered: nothing to keep
      const SIZE_T size = GlobalSize(data);
      if (size == 0) continue;  // not a global memory block after all
      GlobalLockGuard lock(data);
      if (!lock.data()) return nullptr;  // data we cannot read cannot be saved
      const auto* bytes = static_cast<const unsigned char*>(lock.data());
      saved->formats.push_back({format, std::vector<unsigned char>(bytes, bytes + size)});
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return saved;
}

bool Win32Platform::restore(const Snapshot& saved) {
  const auto& snapshot = static_cast<const Win32Snapshot&>(saved);
  EmptyClipboard();
  bool all = true;
  for (const SavedFormat& f : snapshot.formats) {
    GlobalBlock block(f.bytes.size());
    if (!block.get()) {
      all = false;
      continue;
    }
    {
      GlobalLockGuard lock(block.get());
      if (!lock.data()) {
        all = false;
        continue;
      }
      std::memcpy(lock.data(), f.bytes.data(), f.bytes.size());
    }
    if (SetClipboardData(f.format, block.get())) {
      block.release();
    } else {
      all = false;
    }
  }
  return all;
}

std::uint32_t Win32Platform::sequence_number() { return GetClipboardSequenceNumber(); }

}  // namespace tavrin::win32
