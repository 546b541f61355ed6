// What every fuzz target does with its input bytes: text as the program's
// readers get it, and checks that end the run when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qf::fuzz {

// Bytes as UTF-16 units (each 0..0xFFFF, as wchar_t holds them on Windows):
// UTF-8 reads as its text, ED A0 80 style triples as lone surrogates, any
// other byte b as the unit U+DC00+b. Seeds in ASCII read as themselves.
std::wstring WideText(std::string_view bytes);

// Lines as the process runner hands output on: a line feed ends a line,
// carriage returns are dropped, text after the last line feed is no line.
std::vector<std::wstring> OutputLines(std::string_view bytes);

// Aborts with the message when the invariant does not hold (a finding).
void Check(bool holds, const char* what);

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qf::fuzz

#define QF_FUZZ_CHECK(cond) ::qf::fuzz::Check((cond), #cond " at " __FILE__ ":" QF_FUZZ_LINE(__LINE__))
#define QF_FUZZ_LINE(n) QF_FUZZ_STR(n)
#define QF_FUZZ_STR(n) #n
