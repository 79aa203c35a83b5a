#pragma once
// A text argument of HtmlBuilder: a QString, or a C string (usually a
// literal such as a tag or class name). C strings are turned into QStrings
// through a LiteralCache: the same literal is converted once and every
// render shares its characters (one reference-counted QString), which lets
// the diff compare it by pointer; a copy stays valid after the cache is gone.
#include <QString>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace quorvel::platform {

class UiString {
public:
    UiString(const QString& text) : qt_(&text) {}
    UiString(const char* utf8) : utf8_(utf8) {}

    const QString* Qt() const { return qt_; }
    const char* Utf8() const { return utf8_; }

private:
    const QString* qt_ = nullptr;
    const char* utf8_ = nullptr;
};

class LiteralCache {
public:
    struct Entry {
        QString Text;
        // Set by the builder once the text passed its name checks.
        bool ValidName = false;
        bool ValidAttributeName = false;
    };

    // The entry for the C string's current content.
    Entry& Get(const char* utf8);

private:
    static constexpr std::size_t MaxInterned = 4096;

    struct Slot {
        const char* Pointer = nullptr;
        std::string Bytes;
        Entry* Value = nullptr;
    };
    // A slot is found by pointer and confirmed by content, as a pointer
    // alone may be reused for other text.
    std::array<Slot, 512> slots_;
    // An interned text keeps its entry while the cache lives, so every tree
    // shares its characters; past MaxInterned, texts get an entry of their
    // own per call.
    std::unordered_map<std::string, Entry*> interned_;
    std::deque<Entry> entries_;
    Entry scratch_;
};

}  // namespace quorvel::platform
