// A loaded numbered text: owned UTF-16 with a UTF-8 copy made on first request.
#pragma once
#include <cstdint>

namespace qf {

class TextString {
public:
    TextString() = default;
    TextString(const wchar_t* units, int32_t count = -1) { Assign(units, count); }
    TextString(const TextString& other) { Assign(other.text_, other.length_); }
    TextString& operator=(const TextString& other);
    TextString(TextString&& other) noexcept;
    TextString& operator=(TextString&& other) noexcept;
    ~TextString();

    // Takes ownership of a NUL-terminated buffer allocated with new[] (or null).
    void Adopt(wchar_t* buffer);
    // Copies count units (-1: up to the first NUL) and adds a terminator.
    void Assign(const wchar_t* units, int32_t count);
    // Mutable access for the loader, which rewrites item separators in place.
    wchar_t* MutableData() { return text_; }

    // Never null: "" when empty.
    const wchar_t* Wide() const { return text_ ? text_ : L""; }
    // Built on first use and kept; "" (nothing stored) for an empty text.
    const char* Utf8() const;
    int32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    bool HasUtf8Copy() const { return utf8_ != nullptr; }

private:
    void Clear();
    void DropUtf8();

    wchar_t* text_ = nullptr;
    int32_t length_ = 0;
    mutable char* utf8_ = nullptr;
};

}  // namespace qf
