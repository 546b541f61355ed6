#include "core/TextString.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "core/TextCodec.h"

namespace qf {

TextString& TextString::operator=(const TextString& other) {
    if (this != &other) Assign(other.text_, other.length_);
    return *this;
}

TextString::TextString(TextString&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      utf8_(std::exchange(other.utf8_, nullptr)) {}

TextString& TextString::operator=(TextString&& other) noexcept {
    if (this != &other) {
        Clear();
        text_ = std::exchange(other.text_, nullptr);
        length_ = std::exchange(other.length_, 0);
        utf8_ = std::exchange(other.utf8_, nullptr);
    }
    return *this;
}

TextString::~TextString() { Clear(); }

void TextString::Clear() {
    delete[] text_;
    text_ = nullptr;
    length_ = 0;
    DropUtf8();
}

void TextString::DropUtf8() {
    delete[] utf8_;
    utf8_ = nullptr;
}

void TextString::Adopt(wchar_t* buffer) {
    if (buffer == text_) {
        DropUtf8();
        length_ = text_ ? static_cast<int32_t>(std::wcslen(text_)) : 0;
        return;
    }
    Clear();
    text_ = buffer;
    length_ = buffer ? static_cast<int32_t>(std::wcslen(buffer)) : 0;
}

void TextString::Assign(const wchar_t* units, int32_t count) {
    if (units == nullptr) {
        Clear();
        return;
    }
    size_t n = count < 0 ? std::wcslen(units) : static_cast<size_t>(count);
    wchar_t* copy = new (std::nothrow) wchar_t[n + 1];
    if (copy == nullptr) {
        Clear();  // a failed allocation leaves the text empty
        return;
    }
    std::wmemcpy(copy, units, n);
    copy[n] = L'\0';
    Clear();
    text_ = copy;
    length_ = static_cast<int32_t>(n);
}

const char* TextString::Utf8() const {
    if (utf8_) return utf8_;
    if (length_ == 0) return "";
    std::string bytes = WideToUtf8(std::wstring_view(text_, static_cast<size_t>(length_)));
    if (bytes.empty()) return "";
    char* copy = new (std::nothrow) char[bytes.size() + 1];
    if (copy == nullptr) return "";
    std::memcpy(copy, bytes.data(), bytes.size() + 1);
    utf8_ = copy;
    return utf8_;
}

}  // namespace qf
