#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

#ifndef QF_FIXTURE_DIR
#error QF_FIXTURE_DIR must name tests/fixtures
#endif

namespace qf::test {

std::wstring FixturePath(const std::string& relative) {
    std::string unix = std::string(QF_FIXTURE_DIR) + "/" + relative;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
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
    std::wstring path = FixturePath(relative);
    if (!Exists(path)) ADD_FAILURE() << "fixture missing: " << relative;
    return SplitOutputLines(ReadBytes(path));
}

}  // namespace qf::test
