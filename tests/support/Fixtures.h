// Captured tool output kept in tests/fixtures, read the way the process
// runner hands output on: a line feed ends a line, a carriage return is
// dropped, text after the last line feed is not a line.
#pragma once
#include <string>
#include <vector>

namespace qf::test {

// The fixture folder as a Windows path (the source tree through drive Z:).
std::wstring FixturePath(const std::string& relative);
std::vector<std::wstring> FixtureLines(const std::string& relative);
std::vector<std::wstring> SplitOutputLines(const std::string& bytes);

}  // namespace qf::test
