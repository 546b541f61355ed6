#include "build/MediaLayoutRules.h"

namespace qf {

namespace {
constexpr size_t kMaxProductLength = 99;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kMultipartMargin = 50 * kMiB;
constexpr uint64_t kMultipartPart = 250 * kMiB;
constexpr uint32_t kMinimumMultipart = 750;
constexpr uint32_t kBootFileMargin = 30;
constexpr uint32_t kBootFileUnknownSize = 600;

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
}  // namespace

uint32_t MultipartMegabytes(uint64_t treeBytes) {
    if (treeBytes == 0) return kMinimumMultipart;
    const uint64_t parts = (treeBytes + kMultipartMargin + kMultipartPart - 1) / kMultipartPart;
    const uint64_t megabytes = parts * 250;
    return megabytes < kMinimumMultipart ? kMinimumMultipart : static_cast<uint32_t>(megabytes);
}

uint32_t BootFileMegabytes(uint64_t treeBytes) {
    if (treeBytes == 0) return kBootFileUnknownSize;
    const uint64_t kilobytes = (treeBytes + 1023) / 1024;
    const uint64_t megabytes = (kilobytes + 1023) / 1024;
    return static_cast<uint32_t>(megabytes + kBootFileMargin);
}

int ResolveBootFilesSource(int configured, int hostMajor, int hostMinor, bool useSelectedWim, int imageMajor,
                           int imageMinor) {
    if (configured != 0) return configured;
    if (hostMajor < 10 && !useSelectedWim && hostMajor == imageMajor) return hostMinor == imageMinor ? 2 : 3;
    return 3;
}

bool IsLanguageFolderName(const std::wstring& name) {
    if (name.size() < 5 || !IsAsciiLetter(name[0]) || !IsAsciiLetter(name[1]) || name[2] != L'-') return false;
    int parts = 0;
    size_t i = 2;
    while (i < name.size()) {
        if (name[i] != L'-') return false;
        size_t letters = 0;
        for (++i; i < name.size() && IsAsciiLetter(name[i]); ++i) ++letters;
        if (letters < 2 || letters > 4) return false;
        ++parts;
    }
    return parts >= 1 && parts <= 2;
}

LayoutCheck CheckLayout(const std::wstring& prog, const std::function<bool(const std::wstring&)>& exists,
                        const std::function<bool(const std::wstring&)>& folderExists,
                        const std::function<bool(const std::wstring&)>& matches) {
    LayoutCheck check;
    const std::wstring iso = prog + L"\\ISO";
    auto test = [&](const std::wstring& path, bool cd) {
        if (exists(path)) return;
        check.missing.push_back(path);
        (cd ? check.cdFileMissing : check.bootFileMissing) = true;
    };
    test(iso + L"\\Boot\\BCD", false);
    test(iso + L"\\Boot\\boot.sdi", false);
    test(prog + L"\\etfsboot.com", true);
    test(iso + L"\\bootmgr", false);
    if (folderExists(iso + L"\\efi")) {
        test(prog + L"\\efisys.bin", false);
        test(iso + L"\\efi\\microsoft\\boot\\BCD", false);
        test(iso + L"\\bootmgr.efi", false);
        const std::wstring loaders = iso + L"\\efi\\boot\\boot*.efi";
        if (!matches(loaders)) {
            check.missing.push_back(loaders);
            check.bootFileMissing = true;
        }
    }
    return check;
}

std::vector<std::wstring> BootFileScriptLines(const std::wstring& prog, const std::wstring& projectName,
                                              uint32_t megabytes) {
    const std::wstring bootFile = prog + L"\\" + projectName + L".bin";
    return {
        L"add virtdrv \"" + bootFile + L"\" " + std::to_wstring(megabytes) + L" " + projectName +
            L" /b /fat32 /bs=\"" + prog + L"\\volboot.f32\"\n",
        L"open fs 0: \"" + bootFile + L"\"\n",
        L"copy file \"" + prog + L"\\iso\\*.*\" 0: /s /y\n",
        L"close 0:\n",
    };
}

BootCommandFile BootCommandFileText(const std::wstring& prog, const std::wstring& projectName,
                                    const std::wstring& varnumFolder, bool host64, const std::wstring& bootLine,
                                    const std::wstring& movedLine) {
    BootCommandFile file;
    file.head = L"@echo off\n\n";
    file.rest = L":: " + bootLine + L"\n" + L":: " + movedLine + L"\n\n" + L"\"" + varnumFolder + L"\\win\\ignis" +
                (host64 ? L"64" : L"") + L".exe\" \"" + prog + L"\\" + projectName + L".bin\"\n";
    return file;
}

std::wstring PresselWelcomeText(const std::wstring& first, const std::wstring& second, const std::wstring& third) {
    return first + L"\\n\\n" + second + L"\\n\\n" + third;
}

std::wstring PresselProductText(const std::wstring& projectName, int corvaneMajor) {
    std::wstring text = projectName + L" with Corvane " + (corvaneMajor == 3 ? L"V3" : L"V2");
    if (text.size() > kMaxProductLength) text.resize(kMaxProductLength);
    return text;
}

std::wstring PresselWindowTitle(const std::wstring& projectName, int corvaneMajor) {
    return L"Pressel - " + PresselProductText(projectName, corvaneMajor);
}

bool RectsOverlap(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ScreenRect CentreOn(const ScreenRect& window, const ScreenRect& main) {
    const int32_t width = window.right - window.left;
    const int32_t height = window.bottom - window.top;
    ScreenRect moved;
    moved.left = main.left + (main.right - main.left) / 2 - width / 2;
    moved.top = main.top + (main.bottom - main.top) / 2 - height / 2;
    moved.right = moved.left + width;
    moved.bottom = moved.top + height;
    return moved;
}

}  // namespace qf
