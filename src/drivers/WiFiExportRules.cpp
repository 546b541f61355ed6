#include "drivers/WiFiExportRules.h"

#include <cstdint>

#include "core/TextCodec.h"

namespace qf {
namespace {

std::wstring AsciiLower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

// The character of a numeric reference's digits ("233" or "xE9"); 0 when
// they name none (empty, not digits, a surrogate, beyond U+10FFFF).
uint32_t NumericReference(std::wstring_view digits) {
    bool hex = !digits.empty() && (digits[0] == L'x' || digits[0] == L'X');
    if (hex) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t value = 0;
    for (wchar_t c : digits) {
        uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) return 0;
    }
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return value;
}

}  // namespace

std::vector<std::wstring> ProfileFilePieces(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::wstring text = Utf8ToWide(bytes);
    std::vector<std::wstring> pieces;
    std::wstring piece;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        piece += text[i];
        if (text[i] == L'\n' || piece.size() == kProfilePieceLength) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

ProfileFile ReadProfileFile(std::string_view bytes) {
    ProfileFile file;
    const std::vector<std::wstring> pieces = ProfileFilePieces(bytes);
    for (size_t i = 0; i < pieces.size() && i < kProfileMarkerPieces && !file.counts; ++i)
        file.counts = AsciiLower(pieces[i]).find(L"<wlanprofile") != std::wstring::npos;
    if (!file.counts) return file;

    bool named = false;
    for (const std::wstring& piece : pieces) {
        file.xml += piece;
        const std::wstring lower = AsciiLower(piece);
        if (lower.find(L"<connectionmode>auto") != std::wstring::npos) file.connect = true;
        if (named) continue;
        size_t open = lower.find(L"<name>");
        if (open == std::wstring::npos) continue;
        size_t close = lower.find(L"</name>", open + 6);
        if (close == std::wstring::npos) continue;
        // Lower-casing keeps every position: only ASCII letters change.
        file.name = DecodeXmlText(std::wstring_view(piece).substr(open + 6, close - open - 6));
        named = true;
    }
    return file;
}

std::wstring DecodeXmlText(std::wstring_view text) {
    static const struct {
        std::wstring_view name;
        wchar_t character;
    } kNamed[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t semicolon = text[i] == L'&' ? text.find(L';', i + 1) : std::wstring_view::npos;
        if (semicolon == std::wstring_view::npos) {
            out += text[i++];
            continue;
        }
        std::wstring_view entity = text.substr(i + 1, semicolon - i - 1);
        bool replaced = false;
        if (!entity.empty() && entity[0] == L'#') {
            if (uint32_t code = NumericReference(entity.substr(1))) {
                AppendCodePoint(out, code);
                replaced = true;
            }
        } else {
            for (const auto& named : kNamed)
                if (entity == named.name) {
                    out += named.character;
                    replaced = true;
                    break;
                }
        }
        if (replaced) {
            i = semicolon + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::wstring ProfileKeyName(int number) {
    std::wstring digits = std::to_wstring(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), L'0');
    return L"Profile" + digits;
}

}  // namespace qf
