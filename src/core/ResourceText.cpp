#include "core/ResourceText.h"

#include "core/LanguageTable.h"

namespace qf {
namespace {

using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);

// Changed only during start-up, before any worker thread exists, so texts
// are loaded without a lock.
struct TextModules {
    HMODULE program = nullptr;
    HMODULE text = nullptr;
    int currentLanguage = -1;
    SetDllDirectoryFn setDllDirectory = nullptr;
};

TextModules& Modules() {
    static TextModules modules;
    return modules;
}

HMODULE DefaultLoader(const wchar_t* path) { return ::LoadLibraryW(path); }

void UseTextModule(HMODULE module) {
    TextModules& m = Modules();
    if (m.text != nullptr && m.text != m.program) ::FreeLibrary(m.text);
    m.text = module;
}

// Read-only form of LoadStringW: a pointer into the resource and its length.
int LoadFrom(HMODULE module, UINT number, const wchar_t*& text) {
    text = nullptr;
    if (module == nullptr) return 0;
    return ::LoadStringW(module, number, reinterpret_cast<LPWSTR>(&text), 0);
}

}  // namespace

void ResourceText::LookUpSetDllDirectory() {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    if (kernel != nullptr)
        Modules().setDllDirectory =
            reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDllDirectoryW")));
}

TextString ResourceText::Load(UINT number) {
    TextModules& m = Modules();
    if (m.program == nullptr) m.program = m.text = ::GetModuleHandleW(nullptr);
    const wchar_t* text = nullptr;
    int length = LoadFrom(m.text, number, text);
    if (length <= 0 && m.text != m.program) length = LoadFrom(m.program, number, text);
    TextString result;
    if (length <= 0 || text == nullptr) return result;
    result.Assign(text, length);
    // U+0001 separates the items of a list held in one text.
    if (wchar_t* units = result.MutableData())
        for (int32_t i = 0; i < result.Length(); ++i)
            if (units[i] == 0x0001) units[i] = 0;
    return result;
}

bool ResourceText::LibraryPath(const std::wstring& code, const wchar_t* subfolder, std::wstring& path) {
    TextModules& m = Modules();
    if (m.program == nullptr) m.program = m.text = ::GetModuleHandleW(nullptr);
    wchar_t buffer[1024];
    DWORD length = ::GetModuleFileNameW(m.program, buffer, 1024);
    if (length == 0 || length >= 1024) return false;
    path = ComposeLibraryPath(std::wstring_view(buffer, length), code, subfolder);
    return true;
}

bool ResourceText::SelectAtStartup() {
    wchar_t code[10] = {};
    std::wstring locale;
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, code, 10) > 0) locale = code;
    return SelectAtStartup(locale, DefaultLoader);
}

bool ResourceText::SelectAtStartup(const std::wstring& localeCode, LibraryLoader loader) {
    TextModules& m = Modules();
    HMODULE self = ::GetModuleHandleW(nullptr);
    UseTextModule(nullptr);
    m.program = m.text = self;
    // Keep the current directory out of the library search order.
    if (m.setDllDirectory != nullptr) m.setDllDirectory(L"");

    int number = localeCode.empty() ? -1 : FindLanguage(localeCode);
    m.currentLanguage = number < 0 ? 0 : number;

    std::wstring path;
    HMODULE library = nullptr;
    if (LibraryPath(L"lang", nullptr, path)) library = loader(path.c_str());
    if (library == nullptr && m.currentLanguage != 0 &&
        LibraryPath(kLanguageCodes[m.currentLanguage], L"Language", path))
        library = loader(path.c_str());
    if (library != nullptr)
        m.text = library;
    else
        ::SetLastError(0);  // no library is no error: the program's own texts serve
    return m.text != m.program;
}

bool ResourceText::SelectLanguage(const std::wstring& code) { return SelectLanguage(code, DefaultLoader); }

bool ResourceText::SelectLanguage(const std::wstring& code, LibraryLoader loader) {
    TextModules& m = Modules();
    if (m.program == nullptr) m.program = m.text = ::GetModuleHandleW(nullptr);
    int number = FindLanguage(code);
    if (number < 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (number == m.currentLanguage) return true;
    HMODULE module = m.program;
    if (number != 0) {
        std::wstring path;
        if (!LibraryPath(kLanguageCodes[number], L"Language", path)) return false;
        module = loader(path.c_str());
        if (module == nullptr) return false;
    }
    UseTextModule(module);
    m.currentLanguage = number;
    return true;
}

HMODULE ResourceText::ProgramModule() {
    TextModules& m = Modules();
    if (m.program == nullptr) m.program = m.text = ::GetModuleHandleW(nullptr);
    return m.program;
}

HMODULE ResourceText::TextModule() {
    ProgramModule();
    return Modules().text;
}

int ResourceText::CurrentLanguage() { return Modules().currentLanguage; }

}  // namespace qf
