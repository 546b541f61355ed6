// What a Wi-Fi profile file in the program folder gives the export, and the
// names of the exported profiles' keys; free of Windows headers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// A file is read in pieces of at most this many characters, as a line
// reader with a 1280-character buffer reads it: a longer line comes in
// several pieces, each of which the rules below treat as a line.
inline constexpr size_t kProfilePieceLength = 1279;
// "<WLANProfile" must occur within this many pieces for the file to count.
inline constexpr size_t kProfileMarkerPieces = 5;

struct ProfileFile {
    bool counts = false;   // the marker was found
    std::wstring name;     // the decoded text of the first name line; empty: none
    std::wstring xml;      // every piece joined as read (LF line ends)
    bool connect = false;  // a piece sets the connection mode to automatic
};

// The text of the file's bytes: UTF-8 with its signature skipped, each CR LF
// read as LF (a lone CR stays), the pieces as described above.
std::vector<std::wstring> ProfileFilePieces(std::string_view bytes);

// The rules over the file's bytes. A file that does not count yields only
// counts = false.
ProfileFile ReadProfileFile(std::string_view bytes);

// The XML text with the five named entities and the numeric character
// references (&#NNN; and &#xHH;) replaced; anything else stays as written.
std::wstring DecodeXmlText(std::wstring_view text);

// "Profile%03d": Profile001, ..., Profile999, Profile1000.
std::wstring ProfileKeyName(int number);

}  // namespace qf
