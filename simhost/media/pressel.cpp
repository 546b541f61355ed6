// The host's Pressel, the media writer a boot media build leaves its tree
// for. It records how it was started and what pressel.cfg tells it, shows
// its window where the host settings say, and can write the ISO file of the
// tree with xorriso, as the real program does when asked for an ISO file.
//
// C:\simhost\pressel\record.txt gets, per start: "start", "command=<line>",
// "folder=<working folder>", one "<key>=<value>" per [CONFIG] key of
// .\pressel.cfg (BaseNEB, welcome, cdlabel, prod, multipart; "<none>" when
// absent), "rect=L,T,R,B" a second after its window shows, "iso=<exit code>"
// after MakeIso, and "end". The start also goes to C:\simhost\calls.log.
//
// Settings, lines "set KEY VALUE" in C:\simhost\pressel\config.txt:
//   window apart|over|none  its window (titled "Pressel - " + prod) far from
//                           the builder's, over it, or none (default apart)
//   makeiso 1               write <folder>\<cdlabel>.iso from <folder>\ISO:
//                           BIOS boot image BaseNEB (before the ","), UEFI
//                           boot image efisys.bin when it is there
#include <windows.h>

#include <string>
#include <vector>

#include "MediaHost.h"

namespace {

const wchar_t* kRecord = L"C:\\simhost\\pressel\\record.txt";
constexpr UINT_PTR kRectTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;

void Record(const std::wstring& line) { simmedia::AppendLine(kRecord, line); }

// The [CONFIG] values of a UTF-16LE (or UTF-8) pressel.cfg.
std::wstring ConfigValue(const std::string& bytes, const std::wstring& key) {
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    else
        text = simhost::Wide(bytes);
    bool inConfig = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty() && line[0] == L'[') {
            inConfig = _wcsicmp(line.c_str(), L"[CONFIG]") == 0;
            continue;
        }
        const size_t eq = line.find(L'=');
        if (inConfig && eq != std::wstring::npos && _wcsicmp(line.substr(0, eq).c_str(), key.c_str()) == 0)
            return line.substr(eq + 1);
    }
    return L"<none>";
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kRectTimer) {
                ::KillTimer(window, kRectTimer);
                RECT r{};
                ::GetWindowRect(window, &r);
                Record(L"rect=" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                       std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom));
            } else if (wParam == kCloseTimer) {
                ::DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void ShowWindowFor(HINSTANCE instance, const std::wstring& title, const std::wstring& place) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"SimPressel";
    ::RegisterClassW(&windowClass);
    // The builder's windows stay near the top left; "apart" is well clear of them.
    const int x = place == L"over" ? 150 : 1400, y = place == L"over" ? 120 : 900;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                    y, 480, 360, nullptr, nullptr, instance, nullptr);
    if (!window) return;
    ::SetTimer(window, kRectTimer, 1000, nullptr);
    ::SetTimer(window, kCloseTimer, 3000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

int MakeIso(const std::wstring& folder, const std::wstring& label, const std::wstring& baseNeb) {
    const std::wstring bios = baseNeb.substr(0, baseNeb.find(L','));
    const std::wstring iso = simmedia::UnixPath(folder + L"\\" + label + L".iso");
    const std::wstring tree = simmedia::UnixPath(folder + L"\\ISO");
    const std::wstring biosImage = simmedia::UnixPath(folder + L"\\" + bios);
    const std::wstring efiImage = simmedia::UnixPath(folder + L"\\efisys.bin");
    const bool efi = ::GetFileAttributesW((folder + L"\\efisys.bin").c_str()) != INVALID_FILE_ATTRIBUTES;
    ::DeleteFileW((folder + L"\\" + label + L".iso").c_str());
    std::vector<std::wstring> args = {L"/usr/bin/xorriso", L"-as", L"mkisofs", L"-quiet", L"-V", label, L"-o", iso,
                                      L"-graft-points", L"-b", bios, L"-no-emul-boot", L"-boot-load-size", L"8"};
    if (efi) args.insert(args.end(), {L"-eltorito-alt-boot", L"-e", L"efisys.bin", L"-no-emul-boot"});
    args.push_back(L"/=" + tree);
    args.push_back(bios + L"=" + biosImage);
    if (efi) args.push_back(L"efisys.bin=" + efiImage);
    std::string output;
    const int code = simmedia::RunLinux(L"C:\\simhost\\pressel\\job", args, output);
    if (code != 0) Record(L"iso-output=" + simhost::Wide(output));
    return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    simhost::TimingRecord timing(L"pressel");
    ::CreateDirectoryW(L"C:\\simhost\\pressel", nullptr);
    simmedia::RecordCall(L"pressel", ::GetCommandLineW());
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring here = folder;
    if (!here.empty() && here.back() == L'\\') here.pop_back();
    Record(L"start");
    Record(std::wstring(L"command=") + ::GetCommandLineW());
    Record(L"folder=" + here);
    const std::string cfg = simhost::ReadAllBytes(here + L"\\pressel.cfg");
    for (const wchar_t* key : {L"BaseNEB", L"welcome", L"cdlabel", L"prod", L"multipart"})
        Record(std::wstring(key) + L"=" + ConfigValue(cfg, key));

    const std::wstring place = simmedia::Setting(L"pressel", L"window", L"apart");
    if (place != L"none") ShowWindowFor(instance, L"Pressel - " + ConfigValue(cfg, L"prod"), place);
    if (simmedia::Setting(L"pressel", L"makeiso", L"0") == L"1")
        Record(L"iso=" + std::to_wstring(MakeIso(here, ConfigValue(cfg, L"cdlabel"), ConfigValue(cfg, L"BaseNEB"))));
    Record(L"end");
    return 0;
}
