// A child's output bytes as lines, the way every runner reads them: a line
// feed ends a line, a carriage return is dropped, and text after the last
// line feed is never handed on (the child did not finish that line).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

// A captured line longer than this is cut; the rest up to its line feed is dropped.
inline constexpr size_t kMaxOutputLineLength = 4999;

class OutputLineSplitter {
public:
    using LineSink = std::function<void(const std::wstring& line)>;

    // Bytes are widened one by one without code-page conversion: all output
    // the program interprets is ASCII, and a byte above 127 keeps its value.
    void Feed(std::string_view bytes, const LineSink& sink);
    // The unfinished text after the last line feed (for tests).
    const std::wstring& Pending() const { return line_; }

private:
    std::wstring line_;
};

}  // namespace qf
