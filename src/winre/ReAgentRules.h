// What the restore reads and changes in the recovery customization files:
// plain bytes in, plain answers out.
#pragma once
#include <string>

namespace qf {

// ReAgent.xml is changed only when it was read whole within this many bytes.
inline constexpr size_t kReAgentMaxBytes = 6144;

// Finds the first "<OemTool state=" (ASCII letters in any case) that starts
// at least 21 bytes before the end and, when one character in double quotes
// follows it, makes that character '0'. True when the element was found: the
// caller then writes the whole buffer back, changed or not.
bool ResetOemToolState(std::string& bytes);

// True when the text holds "Corvane" in any letter case (UTF-8 or UTF-16LE
// with its byte-order mark).
bool MentionsCorvane(const std::string& bytes);

}  // namespace qf
