/*
 * Finds the shared entry for a C string in two steps: a slot chosen by address and confirmed by
 * content, then a map keyed by content, which gains an entry if it has none.
 */
#include "platform/ui/ui_string.h"

#include <cstdint>

namespace quorvel::platform {

LiteralCache::Entry& LiteralCache::Get(const char* utf8) {
    auto& slot = slots_[(reinterpret_cast<std::uintptr_t>(utf8) >> 2) % slots_.size()];
    if (slot.Pointer == utf8 && slot.Value && std::strcmp(slot.Bytes.c_str(), utf8) == 0) return *slot.Value;

    std::string bytes(utf8);
    auto found = interned_.find(bytes);
    Entry* entry = nullptr;
    if (found != interned_.end()) {
        entry = found->second;
    } else if (interned_.size() < MaxInterned) {
        // A deque's emplace_back leaves its elements in place, so the pointers in the map and
        // slots stay valid.
        entry = &entries_.emplace_back(Entry{QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))});
        interned_.emplace(bytes, entry);
    } else {
        // Returns before the slot is filled: the next text past the limit overwrites this entry.
        scratch_ = Entry{QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))};
        return scratch_;
    }
    slot.Pointer = utf8;
    slot.Bytes = std::move(bytes);
    slot.Value = entry;
    return *entry;
}

}  // namespace quorvel::platform
