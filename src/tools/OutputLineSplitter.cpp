#include "tools/OutputLineSplitter.h"

namespace qf {

void OutputLineSplitter::Feed(std::string_view bytes, const LineSink& sink) {
    for (char c : bytes) {
        if (c == '\n') {
            sink(line_);
            line_.clear();
        } else if (c != '\r' && line_.size() < kMaxOutputLineLength) {
            line_ += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
}

}  // namespace qf
