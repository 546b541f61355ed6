// A Wi-Fi profile file of the program folder as the export reads it: the
// pieces of its text, whether it counts, its name (with the XML entities
// decoded), its connection mode and the XML it stores.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/WiFiExportRules.h"
#include "support/FuzzText.h"

using namespace qf;

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = qf::fuzz::Bytes(data, size);
    const std::vector<std::wstring> pieces = ProfileFilePieces(bytes);
    std::wstring joined;
    bool marker = false, auto_mode = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::wstring& piece = pieces[i];
        // A piece is a line or the longest part of one the reader's buffer holds; none is empty.
        QF_FUZZ_CHECK(!piece.empty() && piece.size() <= kProfilePieceLength);
        QF_FUZZ_CHECK(i + 1 == pieces.size() || piece.back() == L'\n' || piece.size() == kProfilePieceLength);
        QF_FUZZ_CHECK(piece.find(L'\n') == std::wstring::npos || piece.find(L'\n') == piece.size() - 1);
        const std::wstring lower = Lower(piece);
        if (i < kProfileMarkerPieces && lower.find(L"<wlanprofile") != std::wstring::npos) marker = true;
        if (lower.find(L"<connectionmode>auto") != std::wstring::npos) auto_mode = true;
        joined += piece;
    }

    const ProfileFile file = ReadProfileFile(bytes);
    QF_FUZZ_CHECK(file.counts == marker);
    if (!file.counts) {
        QF_FUZZ_CHECK(file.name.empty() && file.xml.empty() && !file.connect);
        return 0;
    }
    QF_FUZZ_CHECK(file.xml == joined);
    QF_FUZZ_CHECK(file.connect == auto_mode);
    // CR LF reads as LF and nothing else is dropped: every LF stays, and only
    // the CRs directly before one go (of "\r\r\n" one CR stays, as in the
    // runtime's text mode).
    size_t lf = 0, cr = 0, pairs = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        lf += bytes[i] == '\n';
        cr += bytes[i] == '\r';
        pairs += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    }
    size_t xmlLf = 0, xmlCr = 0;
    for (wchar_t c : file.xml) {
        xmlLf += c == L'\n';
        xmlCr += c == L'\r';
    }
    QF_FUZZ_CHECK(xmlLf == lf && xmlCr == cr - pairs);
    // Decoding only ever shortens (an entity is longer than its character),
    // and text without "&" stays as it is.
    const std::wstring text = qf::fuzz::WideText(bytes);
    const std::wstring decoded = DecodeXmlText(text);
    QF_FUZZ_CHECK(decoded.size() <= text.size());
    if (text.find(L'&') == std::wstring::npos) QF_FUZZ_CHECK(decoded == text);
    QF_FUZZ_CHECK(file.name.size() <= file.xml.size());
    return 0;
}
