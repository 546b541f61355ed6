// The fixture helpers of the unit tests for the native run: the same files,
// read through the Linux path instead of drive Z:.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/Fixtures.h"

#ifndef QF_FIXTURE_DIR
#error QF_FIXTURE_DIR must name tests/fixtures
#endif

namespace qf::test {

std::wstring FixturePath(const std::string& relative) {
    std::string path = std::string(QF_FIXTURE_DIR) + "/" + relative;
    return std::wstring(path.begin(), path.end());
}

std::vector<std::wstring> SplitOutputLines(const std::string& bytes) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
    return lines;
}

std::vector<std::wstring> FixtureLines(const std::string& relative) {
    std::ifstream in(std::string(QF_FIXTURE_DIR) + "/" + relative, std::ios::binary);
    if (!in) ADD_FAILURE() << "fixture missing: " << relative;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SplitOutputLines(bytes);
}

}  // namespace qf::test
