// The simulated host's bcdedit.exe. It keeps the boot configuration data in
// a text store (C:\simhost\bcdstore.ini, seeded per host identity by the host
// script, or the file named by /store) and prints entries the way the real
// tool does: a title line, a line of dashes, then one line per element with
// the name from column 0 and the value from column 24.
//
// The store's "language=" line is the host's display language: de-DE,
// fr-FR and ja-JP translate the entry titles, the element name "identifier"
// and the messages of success, as localized Windows does; element names and
// values stay as they are. Other codes (and none) give English. Japanese
// needs a Japanese locale (OEM code page 932) to come out whole.
//
// Commands: /enum [all|active|firmware|TYPE|{id}] [/v], /create [{id}]
// [/d TEXT] [/application osloader|/device], /copy {id} /d TEXT,
// /set {id} ELEMENT VALUE, /delete {id}, /deletevalue {id} ELEMENT,
// /bootsequence|/displayorder {id}... [/addfirst|/addlast|/remove], each
// optionally after /store FILE.
//
// Like the real tool it is strict: /set checks the element's value (device
// forms, booleans, identifiers, numbers) and stores it in the tool's normal
// form; entries are listed by object kind in the tool's order and their
// elements by element type, whatever order they were set in; every error
// exits with 1.
//
// Every run is appended to C:\simhost\calls.log ("bcdedit", a tab, the
// command line). Runs fail on request, with the rules of the host's DISM in
// C:\simhost\bcdedit\config.txt: "fail <operation> <n|*> exit=<code>" prints
// "The boot configuration data store could not be opened." and the system
// error text of code, and exits with 1 as every failure of the tool does;
// "... garble" prints garbage and exits with 0. Operations: enum, create,
// copy, set, delete, deletevalue, bootsequence, displayorder.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/HostText.h"

namespace {

using simhost::Utf8;
using simhost::Wide;

constexpr wchar_t kDefaultStore[] = L"C:\\simhost\\bcdstore.ini";
constexpr wchar_t kCallLog[] = L"C:\\simhost\\calls.log";

// One element of an entry. The name is held in lower case, because lookups compare it exactly;
// LoadStore and Set lower it before storing. An element that IsList does not name holds one value.
struct Element {
    std::wstring name;
    std::vector<std::wstring> values;  // several for lists (displayorder ...)
};

struct Entry {
    std::wstring id;    // {guid}, lower case
    std::wstring type;  // bootmgr, osloader, device, resume, memdiag, settings
    std::wstring title; // for settings objects
    std::vector<Element> elements;

    // Exact match on a lower-case name; null when the entry lacks the element. The pointer goes
    // into the elements vector, so adding or erasing an element makes it invalid.
    Element* Find(const std::wstring& name) {
        for (Element& e : elements)
            if (e.name == name) return &e;
        return nullptr;
    }
};

struct Store {
    std::wstring language;  // the host's display language, e.g. de-DE; empty: English
    // Held in lower case by LoadStore, so Resolve and Display can use it without converting it. It
    // is empty when the file has no "current=" line.
    std::wstring current;   // the running system's loader
    // Number for the next generated GUID, used by Create and Copy. It starts at 1 when the file
    // has no "nextid=" line and goes back to the file with the rest of the store.
    unsigned nextId = 1;
    std::vector<Entry> entries;
};

// One alias and its fixed GUID. The table is read both ways: Resolve turns alias into GUID for
// input, Display turns GUID into alias for output.
struct WellKnown {
    const wchar_t* alias;
    const wchar_t* guid;
};
// Both columns must stay in lower case, since Resolve and Display lower their text and then
// compare exactly. {current} and {default} are absent because their GUIDs depend on the store;
// Resolve works them out.
constexpr WellKnown kWellKnown[] = {
    {L"{bootmgr}", L"{9dea862c-5cdd-4e70-acc1-f32b344d4795}"},
    {L"{fwbootmgr}", L"{a5a30fa2-3d06-4e9f-b5f4-a01df9d1fcba}"},
    {L"{memdiag}", L"{b2721d73-1db4-4c62-bf78-c548a880142d}"},
    {L"{ntldr}", L"{466f5a88-0af2-4f76-9038-095b170dc21c}"},
    {L"{ramdiskoptions}", L"{ae5534e0-a924-466c-b836-758539a3ee3a}"},
    {L"{globalsettings}", L"{7ea2e1ac-2e61-4728-aaa3-896d9d0a9f0e}"},
    {L"{bootloadersettings}", L"{6efb52bf-1766-41db-a6b3-0ee5eff72bd5}"},
    {L"{resumeloadersettings}", L"{1afa9c49-16ab-4a5c-901b-212802da9460}"},
    {L"{hypervisorsettings}", L"{7ff607e0-4395-11db-b0de-0800200c9a66}"},
    {L"{dbgsettings}", L"{4636856e-540f-4170-a130-a84776f4c654}"},
    {L"{emssettings}", L"{0ce4991b-e6b3-4b16-b23c-5e0d9250e5d9}"},
    {L"{badmemory}", L"{5189b25c-5558-4bf2-bca4-289b11bd29e2}"},
};

// Elements the stand-in accepts in /set, /deletevalue.
constexpr const wchar_t* kKnownElements[] = {
    L"description", L"device", L"osdevice", L"path", L"systemroot", L"detecthal", L"winpe", L"bootmenupolicy",
    L"locale", L"inherit", L"nx", L"recoverysequence", L"recoveryenabled", L"displaymessage",
    L"displaymessageoverride", L"timeout", L"default", L"displayorder", L"toolsdisplayorder", L"bootsequence",
    L"resumeobject", L"allowedinmemorysettings", L"ramdisksdidevice", L"ramdisksdipath", L"bootstatuspolicy",
    L"bootems", L"isolatedcontext", L"flightsigning", L"testsigning", L"hypervisorlaunchtype",
    L"filedevice", L"filepath", L"badmemoryaccess", L"debugtype", L"hypervisordebugtype", L"hypervisordebugport",
    L"hypervisorbaudrate",
};
// These take the yes/no branch of NormaliseValue. A name listed here must be in kKnownElements as
// well, because Set refuses an unknown element before it looks at the value.
constexpr const wchar_t* kBooleanElements[] = {L"detecthal", L"winpe", L"recoveryenabled", L"bootems",
                                               L"isolatedcontext", L"flightsigning", L"testsigning",
                                               L"badmemoryaccess"};

// Decides how a value is cut up. For these names ";" separates identifiers on load, save and /set;
// for other names it is ordinary text, so a description with a semicolon stays whole. Delete also
// uses it to choose which references to sweep.
bool IsList(const std::wstring& name) {
    return name == L"displayorder" || name == L"bootsequence" || name == L"toolsdisplayorder" || name == L"inherit";
}

// The element types, as the store keeps them: the tool lists an entry's
// elements in the order of these codes (as hex text), not in the order they
// were set.
struct ElementType {
    const wchar_t* name;
    // Eight lower-case hex digits. The equal length and case make a plain text comparison give the
    // same order as the numbers would.
    const wchar_t* code;
};
// The order of the rows does not matter, only the codes do: timeout (25000004) stands before
// toolsdisplayorder (24000010) here but is printed after it. osdevice and filedevice share a code,
// as do systemroot and filepath, so the stable sort in PrintEntry keeps such a pair in stored
// order.
constexpr ElementType kElementTypes[] = {
    {L"device", L"11000001"}, {L"path", L"12000002"}, {L"description", L"12000004"}, {L"locale", L"12000005"},
    {L"inherit", L"14000006"}, {L"recoverysequence", L"14000008"}, {L"recoveryenabled", L"16000009"},
    {L"badmemoryaccess", L"1600000b"}, {L"debugtype", L"15000011"}, {L"bootems", L"16000020"},
    {L"testsigning", L"16000049"}, {L"isolatedcontext", L"16000060"}, {L"displaymessage", L"15000065"},
    {L"displaymessageoverride", L"15000066"}, {L"allowedinmemorysettings", L"17000077"},
    {L"flightsigning", L"1600007e"}, {L"osdevice", L"21000001"}, {L"filedevice", L"21000001"},
    {L"systemroot", L"22000002"}, {L"filepath", L"22000002"}, {L"displayorder", L"24000001"},
    {L"bootsequence", L"24000002"}, {L"default", L"23000003"}, {L"resumeobject", L"23000006"},
    {L"timeout", L"25000004"}, {L"toolsdisplayorder", L"24000010"}, {L"detecthal", L"26000010"},
    {L"nx", L"25000020"}, {L"winpe", L"26000022"}, {L"bootmenupolicy", L"250000c2"},
    {L"bootstatuspolicy", L"250000e0"}, {L"hypervisorlaunchtype", L"250000f0"},
    {L"hypervisordebugtype", L"250000f3"}, {L"hypervisordebugport", L"250000f4"},
    {L"hypervisorbaudrate", L"250000f5"}, {L"ramdisksdidevice", L"31000003"}, {L"ramdisksdipath", L"32000004"},
};

std::wstring ElementCode(const std::wstring& name) {
    for (const ElementType& t : kElementTypes)
        if (name == t.name) return t.code;
    // Greater than every code in the table, so an element that was seeded in the store file but
    // has no row here is printed after the others.
    return L"ffffffff";
}

// Object kinds in the order /enum lists them; device options come last.
constexpr const wchar_t* kKindOrder[] = {
    L"fwbootmgr", L"bootmgr", L"fwapp", L"osloader", L"resume", L"memdiag", L"emssettings", L"dbgsettings",
    L"badmemory", L"globalsettings", L"bootloadersettings", L"hypervisorsettings", L"resumeloadersettings",
    L"settings", L"device",
};

// Position of the type in kKindOrder, used as a sort key: fwbootmgr gives 0, bootmgr 1, osloader
// 3, device 14.
size_t KindRank(const std::wstring& type) {
    size_t rank = 0;
    for (const wchar_t* k : kKindOrder) {
        if (type == k) return rank;
        ++rank;
    }
    // 3 is the index of osloader in kKindOrder. It must change along with the table if a kind is
    // inserted before osloader.
    return 3;  // other applications (bootsector, startup) among the loaders
}

// Changes A to Z only, whatever the locale, and leaves other letters alone. The length never
// changes, so offsets found in the lowered text also fit the original; NormalDevice relies on
// that.
std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

// Like the real tool, the output is in the console's OEM code page (also into a pipe).
std::string Oem(const std::wstring& text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here. Say
    // needs this for blank lines.
    if (text.empty()) return {};
    // The first call only measures. The byte count can exceed the character count in a double-byte
    // code page, so the buffer cannot be sized from the text.
    int n = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// All printed text gathers here until Flush at the end of wmain. Because nothing has left the
// process before that, Run can still take back a success message when saving the store fails.
std::string output;
void Say(const std::wstring& line) { output += Oem(line) + "\r\n"; }
void Flush() {
    DWORD written = 0;
    if (!output.empty())
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
    output.clear();
}

// Appends to bytes without clearing it, so callers pass an empty string. False means the file
// could not be opened; an empty file gives true with no bytes.
bool ReadText(const std::wstring& path, std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buffer[8192];
    DWORD got = 0;
    while (::ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(f);
    return true;
}

bool WriteText(const std::wstring& path, const std::string& bytes) {
    // The new text goes to a temporary file beside the target, which then replaces the target in
    // one move. A write that fails half way leaves the old file as it was.
    std::wstring temp = path + L".tmp";
    HANDLE f = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure too, so a truncated file never replaces the good one.
    bool ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    ::CloseHandle(f);
    return ok && ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Gives at least one part: empty text yields one empty string, and "a;;b" yields "a", "" and "b".
// Callers have to deal with empty parts themselves.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        // At the last part, at is npos and the length becomes huge; substr cuts it to the end of
        // the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::wstring::npos) break;
        start = at + 1;
    }
    return parts;
}

// The store file: "current=", "nextid=", then one [{guid}] section per entry
// with type=, optional title= and one NAME=VALUE line per element (lists
// joined with ";").
bool LoadStore(const std::wstring& path, Store& store) {
    std::string bytes;
    if (!ReadText(path, bytes)) return false;
    // Null while the lines before the first section are read. That is how language=, current= and
    // nextid= are told apart from elements of the same name inside an entry.
    Entry* entry = nullptr;
    for (std::wstring line : Split(Wide(bytes), L'\n')) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Comment lines are dropped here and SaveStore writes just its own heading, so
        // hand-written comments in a store file are lost at the first command that changes it.
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            store.entries.push_back(Entry{Lower(line.substr(1, line.find(L']') - 1)), L"", L"", {}});
            // Taken anew after each push_back, since growing the vector may move the entries and
            // leave the earlier pointer dangling.
            entry = &store.entries.back();
            continue;
        }
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring key = Lower(line.substr(0, eq)), value = line.substr(eq + 1);
        if (!entry) {
            if (key == L"language") store.language = value;
            else if (key == L"current") store.current = Lower(value);
            else if (key == L"nextid") store.nextId = static_cast<unsigned>(_wtoi(value.c_str()));
            continue;
        }
        // type and title are fields of the entry and do not become elements. Any other key does,
        // with no check against kKnownElements, so a seeded file may hold elements that /set would
        // refuse. A list with an empty value is left out altogether, which agrees with Delete and
        // ChangeList removing emptied lists.
        if (key == L"type") entry->type = value;
        else if (key == L"title") entry->title = value;
        else if (!IsList(key)) entry->elements.push_back(Element{key, {value}});
        else if (!value.empty()) entry->elements.push_back(Element{key, Split(value, L';')});
    }
    return true;
}

// Writes the layout LoadStore reads: header lines first, as they are not recognized after a
// section starts, then the entries and their elements in stored order. The sorting seen in /enum
// is never saved.
bool SaveStore(const std::wstring& path, const Store& store) {
    std::wstring text = L"; Boot configuration data of the simulated host (bcdedit stand-in)\r\n";
    if (!store.language.empty()) text += L"language=" + store.language + L"\r\n";
    text += L"current=" + store.current + L"\r\nnextid=" + std::to_wstring(store.nextId) + L"\r\n";
    for (const Entry& e : store.entries) {
        text += L"\r\n[" + e.id + L"]\r\ntype=" + e.type + L"\r\n";
        if (!e.title.empty()) text += L"title=" + e.title + L"\r\n";
        for (const Element& el : e.elements) {
            std::wstring joined;
            // Puts ";" before each value but the first, so {a} and {b} become "{a};{b}" and Split
            // restores them.
            for (size_t i = 0; i < el.values.size(); ++i) joined += (i ? L";" : L"") + el.values[i];
            text += el.name + L"=" + joined + L"\r\n";
        }
    }
    return WriteText(path, Utf8(text));
}

// {bootmgr}, {current}, {default} or a {guid}, as the GUID of the store.
std::wstring Resolve(const Store& store, const std::wstring& text) {
    // Aliases and GUIDs may be typed in any case; stored ids are in lower case, so what comes back
    // can be compared exactly.
    std::wstring id = Lower(text);
    if (id == L"{current}") return store.current;
    for (const WellKnown& w : kWellKnown)
        if (id == w.alias) return w.guid;
    // Follows the "default" element of the boot manager. LoadStore keeps element values as
    // written, hence the Lower here. With no default set the result is empty.
    if (id == L"{default}") {
        for (const Entry& e : store.entries)
            if (e.type == L"bootmgr")
                for (const Element& el : e.elements)
                    if (el.name == L"default" && !el.values.empty()) return Lower(el.values[0]);
        return {};
    }
    // Text that is no alias comes back lowered but unchecked. Commands looking for an entry then
    // simply find none; values to be stored go through NormalIdentifier, which checks the form.
    return id;
}

// What /enum prints for a GUID: its alias unless verbose.
std::wstring Display(const Store& store, const std::wstring& value, bool verbose) {
    // 38 is the length of a GUID with its braces: 32 digits, 4 dashes and 2 braces. Other values,
    // such as paths and numbers, pass through untouched.
    if (verbose || value.size() != 38 || value[0] != L'{') return value;
    std::wstring id = Lower(value);
    // Tested before the table, so the running loader always shows as {current}. {default} is never
    // printed: a default loader that is not the running one appears as its GUID.
    if (id == store.current) return L"{current}";
    for (const WellKnown& w : kWellKnown)
        if (id == w.guid) return w.alias;
    return value;
}

// GUIDs inside a device value (ramdisk=[...]...,{guid}) are shown as aliases too.
std::wstring DisplayValue(const Store& store, const std::wstring& value, bool verbose) {
    // Searches from the end because a path may contain commas too. In
    // "ramdisk=[C:]\boot.wim,{...}" the 38 characters after the last ",{" are translated and the
    // text before them is kept.
    size_t brace = value.rfind(L",{");
    if (brace != std::wstring::npos && value.size() - brace - 1 == 38)
        return value.substr(0, brace + 1) + Display(store, value.substr(brace + 1), verbose);
    return Display(store, value, verbose);
}

// Compares exactly, so guid must already be in lower case, as Resolve returns it. The pointer goes
// into store.entries and does not survive adding or erasing an entry.
Entry* FindEntry(Store& store, const std::wstring& guid) {
    for (Entry& e : store.entries)
        if (e.id == guid) return &e;
    return nullptr;
}

// What the display language changes: entry titles by type (English first),
// the identifier element's name and the two messages of success.
struct Language {
    const wchar_t* code;
    const wchar_t* identifier;
    const wchar_t* bootmgr;
    const wchar_t* fwbootmgr;
    const wchar_t* osloader;
    const wchar_t* device;
    const wchar_t* resume;
    const wchar_t* memdiag;
    const wchar_t* settings;
    const wchar_t* completed;
    const wchar_t* createdBefore;  // "The entry " {id} ...
    const wchar_t* createdAfter;   // ... " was successfully created."
    const wchar_t* copiedBefore;   // "The entry was successfully copied to " {id} ...
    const wchar_t* copiedAfter;    // ... "."
};
// English must stay the first row, since LanguageOf falls back to it.
constexpr Language kLanguages[] = {
    {L"en-US", L"identifier", L"Windows Boot Manager", L"Firmware Boot Manager", L"Windows Boot Loader",
     L"Device options", L"Resume from Hibernate", L"Windows Memory Tester", L"Settings",
     L"The operation completed successfully.", L"The entry ", L" was successfully created.",
     L"The entry was successfully copied to ", L"."},
    {L"de-DE", L"Bezeichner", L"Windows-Start-Manager", L"Start-Manager f\u00fcr Firmware", L"Windows-Startladeprogramm",
     L"Ger\u00e4teoptionen", L"Aus Ruhezustand fortsetzen", L"Windows-Speichertestprogramm", L"Einstellungen",
     L"Der Vorgang wurde erfolgreich beendet.", L"Der Eintrag ", L" wurde erfolgreich erstellt.",
     L"Der Eintrag wurde erfolgreich in ", L" kopiert."},
    {L"fr-FR", L"identificateur", L"Gestionnaire de d\u00e9marrage Windows",
     L"Gestionnaire de d\u00e9marrage du microprogramme", L"Chargeur de d\u00e9marrage Windows",
     L"Options de p\u00e9riph\u00e9rique", L"Reprise \u00e0 partir de la mise en veille prolong\u00e9e",
     L"Testeur de m\u00e9moire Windows", L"Param\u00e8tres", L"L'op\u00e9ration a r\u00e9ussi.", L"L'entr\u00e9e ",
     L" a \u00e9t\u00e9 correctement cr\u00e9\u00e9e.",
     L"L'entr\u00e9e a \u00e9t\u00e9 copi\u00e9e dans ", L"."},
    {L"ja-JP", L"\u8b58\u5225\u5b50", L"Windows \u30d6\u30fc\u30c8 \u30de\u30cd\u30fc\u30b8\u30e3\u30fc",
     L"\u30d5\u30a1\u30fc\u30e0\u30a6\u30a7\u30a2 \u30d6\u30fc\u30c8 \u30de\u30cd\u30fc\u30b8\u30e3\u30fc",
     L"Windows \u30d6\u30fc\u30c8 \u30ed\u30fc\u30c0\u30fc", L"\u30c7\u30d0\u30a4\u30b9 \u30aa\u30d7\u30b7\u30e7\u30f3",
     L"\u4f11\u6b62\u72b6\u614b\u304b\u3089\u306e\u518d\u958b", L"Windows \u30e1\u30e2\u30ea \u30c6\u30b9\u30bf\u30fc",
     L"\u8a2d\u5b9a", L"\u3053\u306e\u64cd\u4f5c\u3092\u6b63\u3057\u304f\u7d42\u4e86\u3057\u307e\u3057\u305f\u3002",
     L"\u30a8\u30f3\u30c8\u30ea ", L" \u306f\u6b63\u5e38\u306b\u4f5c\u6210\u3055\u308c\u307e\u3057\u305f\u3002",
     L"\u30a8\u30f3\u30c8\u30ea\u306f ", L" \u306b\u6b63\u5e38\u306b\u30b3\u30d4\u30fc\u3055\u308c\u307e\u3057\u305f\u3002"},
};

// The code is compared whole, without regard to case: "DE-de" finds German, but "de" alone gives
// English.
const Language& LanguageOf(const Store& store) {
    for (const Language& l : kLanguages)
        if (Lower(store.language) == Lower(l.code)) return l;
    return kLanguages[0];
}

// A title stored with the entry wins over the language's title for its type. Types named neither
// here nor in the English table get the general settings title.
std::wstring TitleOf(const Language& l, const Entry& e) {
    if (!e.title.empty()) return e.title;
    if (e.type == L"bootmgr") return l.bootmgr;
    if (e.type == L"fwbootmgr") return l.fwbootmgr;
    if (e.type == L"osloader") return l.osloader;
    if (e.type == L"device") return l.device;
    if (e.type == L"resume") return l.resume;
    if (e.type == L"memdiag") return l.memdiag;
    // Kinds whose titles the stand-in knows in English only.
    constexpr struct { const wchar_t* type; const wchar_t* title; } kEnglish[] = {
        {L"fwapp", L"Firmware Application (101fffff)"}, {L"emssettings", L"EMS Settings"},
        {L"dbgsettings", L"Debugger Settings"}, {L"badmemory", L"RAM Defects"},
        {L"globalsettings", L"Global Settings"}, {L"bootloadersettings", L"Boot Loader Settings"},
        {L"hypervisorsettings", L"Hypervisor Settings"}, {L"resumeloadersettings", L"Resume Loader Settings"},
    };
    for (const auto& k : kEnglish)
        if (e.type == k.type) return k.title;
    return l.settings;
}

// The real tool measures the dashes and the name column in bytes of the
// code page, which is more than the letters in an East Asian one.
size_t OemWidth(const std::wstring& text) { return Oem(text).size(); }

void PrintEntry(const Store& store, const Entry& e, bool verbose) {
    const Language& language = LanguageOf(store);
    std::wstring title = TitleOf(language, e);
    Say(L"");
    Say(title);
    Say(std::wstring(OemWidth(title), L'-'));
    // Pads the name to 24 bytes and leaves at least one space: "identifier" (10) gets 14 spaces,
    // "allowedinmemorysettings" (23) gets one. The second and later values of a list come with an
    // empty name, which puts them under the first at column 24.
    auto line = [](const std::wstring& name, const std::wstring& value) {
        size_t width = OemWidth(name);
        Say(name + std::wstring(width < 24 ? 24 - width : 1, L' ') + value);
    };
    line(language.identifier, Display(store, e.id, verbose));
    // Sorts a copy, so the order inside the store is not touched. The sort is stable: elements
    // with equal codes stay in the order they were set.
    std::vector<Element> elements = e.elements;
    std::stable_sort(elements.begin(), elements.end(),
                     [](const Element& a, const Element& b) { return ElementCode(a.name) < ElementCode(b.name); });
    for (const Element& el : elements) {
        for (size_t i = 0; i < el.values.size(); ++i)
            line(i == 0 ? el.name : L"", DisplayValue(store, el.values[i], verbose));
    }
}

// Errors go through Say like normal output, so they reach standard output and not standard error.
// An empty second text leaves out its line.
void Fail(const std::wstring& first, const std::wstring& second) {
    Say(first);
    if (!second.empty()) Say(second);
}

constexpr int kFailed = 1;

// Prints the message and hands back the exit code, so a command can end with "return
// BadCommand();". EntryMissing works the same way.
int BadCommand() {
    Fail(L"The parameter is incorrect.", L"Run \"bcdedit /?\" for command line assistance.");
    return kFailed;
}

int EntryMissing() {
    Fail(L"An error occurred while attempting to reference the specified entry.",
         L"The system cannot find the file specified.");
    return kFailed;
}

bool IsKnownElement(const std::wstring& name) {
    for (const wchar_t* k : kKnownElements)
        if (name == k) return true;
    return false;
}

// Checks the form {8-4-4-4-12}. With the opening brace at index 0, the dashes fall on 9, 14, 19
// and 24 and the closing brace on 37. Either letter case passes.
bool IsGuid(const std::wstring& text) {
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
    for (size_t i = 1; i < 37; ++i) {
        wchar_t c = text[i];
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != L'-' : !iswxdigit(c)) return false;
    }
    return true;
}

// An identifier as the store keeps it: a GUID in lower case (aliases resolved); empty: not one.
std::wstring NormalIdentifier(const Store& store, const std::wstring& text) {
    std::wstring id = Resolve(store, text);
    return IsGuid(id) ? Lower(id) : std::wstring();
}

bool IsDriveLetter(const std::wstring& text) {
    return text.size() == 2 && iswalpha(text[0]) && text[1] == L':';
}

// A volume: X: (kept in upper case) or an NT device name; empty: neither.
std::wstring NormalVolume(const std::wstring& text) {
    if (IsDriveLetter(text)) return std::wstring(1, static_cast<wchar_t>(towupper(text[0]))) + L":";
    // The prefix is 8 characters long, so a size above 8 demands a name after it. The text keeps
    // the case it was typed in; only drive letters are normalized.
    if (Lower(text).rfind(L"\\device\\", 0) == 0 && text.size() > 8) return text;
    return {};
}

// The device forms of device, osdevice and ramdisksdidevice: partition=VOLUME,
// boot, locate[=PATH], and (not for ramdisksdidevice) ramdisk=, vhd= and
// file=[VOLUME|locate|boot]PATH with ",{options}" after ramdisk= and vhd=.
std::wstring NormalDevice(const Store& store, const std::wstring& value, bool allowFiles) {
    // Keywords are matched in the lowered copy while paths are cut from value, which keeps their
    // case. The offsets agree because Lower keeps the length.
    std::wstring lower = Lower(value);
    if (lower == L"boot" || lower == L"locate") return lower;
    // "locate=" is 7 characters, so value[7] is the first one of the path. It must be a backslash
    // with at least one character after it.
    if (lower.rfind(L"locate=", 0) == 0 && value.size() > 8 && value[7] == L'\\') return L"locate=" + value.substr(7);
    if (lower.rfind(L"partition=", 0) == 0) {
        std::wstring volume = NormalVolume(value.substr(10));
        return volume.empty() ? std::wstring() : L"partition=" + volume;
    }
    if (!allowFiles) return {};
    size_t eq = lower.find(L'=');
    if (eq == std::wstring::npos) return {};
    std::wstring kind = lower.substr(0, eq);
    if (kind != L"ramdisk" && kind != L"vhd" && kind != L"file") return {};
    // Traced for "RamDisk=[c:]\boot.wim,{ramdiskoptions}": kind is "ramdisk", inner "c:" becomes
    // volume "C:", path ends up as "\boot.wim" and options as the alias's GUID. The result is
    // "ramdisk=[C:]\boot.wim,{ae5534e0-a924-466c-b836-758539a3ee3a}".
    std::wstring rest = value.substr(eq + 1);
    size_t close = rest.find(L']');
    if (rest.empty() || rest[0] != L'[' || close == std::wstring::npos) return {};
    std::wstring inner = rest.substr(1, close - 1);
    std::wstring volume = Lower(inner) == L"locate" || Lower(inner) == L"boot" ? Lower(inner) : NormalVolume(inner);
    if (volume.empty()) return {};
    std::wstring path = rest.substr(close + 1), options;
    // The last comma separates the options, so a path may hold commas itself. For file= no options
    // are split off and a comma remains part of the path.
    size_t comma = path.rfind(L',');
    if (kind != L"file") {
        if (comma == std::wstring::npos) return {};
        options = NormalIdentifier(store, path.substr(comma + 1));
        if (options.empty()) return {};
        path.resize(comma);
    }
    // The path must start with a backslash and have more than that. Brackets are refused because
    // they mark the volume part, so a second bracketed device cannot hide in the path.
    if (path.size() < 2 || path[0] != L'\\' || path.find_first_of(L"[]") != std::wstring::npos) return {};
    return kind + L"=[" + volume + L"]" + path + (options.empty() ? L"" : L"," + options);
}

bool IsNumber(const std::wstring& text) {
    // wcstoull would skip leading blanks and take a sign; requiring a digit first refuses both.
    if (text.empty() || !iswdigit(text[0])) return false;
    wchar_t* end = nullptr;
    // Base 0 reads decimal, 0x hexadecimal and, after a leading 0, octal. So "30" and "0x1e" pass,
    // while "08" stops at the 8 and is refused. The number itself is not used; the value is stored
    // as typed.
    wcstoull(text.c_str(), &end, 0);
    return *end == 0;
}

// The value in the tool's normal form; empty when the tool refuses it.
std::wstring NormaliseValue(const Store& store, const std::wstring& name, const std::wstring& value) {
    for (const wchar_t* b : kBooleanElements) {
        if (name != b) continue;
        std::wstring v = Lower(value);
        if (v == L"yes" || v == L"on" || v == L"true" || v == L"1") return L"Yes";
        if (v == L"no" || v == L"off" || v == L"false" || v == L"0") return L"No";
        return {};
    }
    if (name == L"device" || name == L"osdevice" || name == L"filedevice") return NormalDevice(store, value, true);
    if (name == L"ramdisksdidevice") return NormalDevice(store, value, false);
    if (name == L"recoverysequence" || name == L"default" || name == L"resumeobject")
        return NormalIdentifier(store, value);
    if (IsList(name)) {
        std::wstring joined;
        // One part that is not an identifier refuses the whole list, so a list is never stored in
        // part. The parts are joined again with ";" and Set splits them for storing.
        for (const std::wstring& part : Split(value, L';')) {
            std::wstring id = NormalIdentifier(store, part);
            if (id.empty()) return {};
            joined += (joined.empty() ? L"" : L";") + id;
        }
        return joined;
    }
    if (name == L"timeout" || name == L"hypervisordebugport" || name == L"hypervisorbaudrate" ||
        name == L"allowedinmemorysettings")
        return IsNumber(value) ? value : std::wstring();
    // Enumerations, in the tool's spelling.
    constexpr struct { const wchar_t* element; const wchar_t* values[6]; } kChoices[] = {
        {L"nx", {L"OptIn", L"OptOut", L"AlwaysOn", L"AlwaysOff"}},
        {L"bootmenupolicy", {L"Legacy", L"Standard"}},
        {L"bootstatuspolicy", {L"DisplayAllFailures", L"IgnoreAllFailures", L"IgnoreShutdownFailures",
                               L"IgnoreBootFailures", L"IgnoreCheckpointFailures", L"DisplayShutdownFailures"}},
        {L"hypervisorlaunchtype", {L"Off", L"Auto"}},
        {L"debugtype", {L"Serial", L"1394", L"USB", L"Net", L"Local"}},
        {L"hypervisordebugtype", {L"Serial", L"1394", L"Net"}},
    };
    for (const auto& c : kChoices) {
        if (name != c.element) continue;
        for (const wchar_t* v : c.values)
            if (v && Lower(value) == Lower(v)) return v;
        return {};
    }
    if ((name == L"path" || name == L"systemroot" || name == L"ramdisksdipath" || name == L"filepath") &&
        (value.empty() || value[0] != L'\\'))
        return {};
    // Reached by free text such as description and locale, and by paths that passed the test
    // above; they are stored unchanged.
    return value;
}

// Fault rules in the style of the host's DISM: C:\\simhost\\bcdedit\\config.txt,
// one rule a line, "fail <operation> <n|*> exit=<code>" (the n-th call of
// the operation, or every call, fails with that exit code) or
// "fail <operation> <n|*> garble" (prints garbage, exit code 0); the calls so
// far are counted per operation in counts.txt beside it.
struct Fault {
    bool garble = false;
    int code = 0;
};

// The lines of a text file without their line ends, blank ones left out. A file that cannot be
// opened gives no lines, so without config.txt no fault is ever raised.
std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::string bytes;
    std::vector<std::wstring> lines;
    if (!ReadText(path, bytes)) return lines;
    for (std::wstring line : Split(Wide(bytes), L'\n')) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
        // Trailing blanks leave an empty stretch at the end of the line, which must not count as a
        // word because TakeFault checks the number of words.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Counts this call and tells whether a rule makes it fail; fault is filled in only then. operation
// must be in lower case, as Run passes it.
bool TakeFault(const std::wstring& operation, Fault& fault) {
    ::CreateDirectoryW(L"C:\\simhost\\bcdedit", nullptr);
    const std::wstring countsPath = L"C:\\simhost\\bcdedit\\counts.txt";
    std::vector<std::wstring> counts = ReadLines(countsPath);
    long n = 1;
    bool found = false;
    for (std::wstring& line : counts) {
        size_t eq = line.find(L'=');
        if (eq != std::wstring::npos && line.substr(0, eq) == operation) {
            // The stored number is that of the calls before this one. With "set=2" in the file
            // this call is n = 3, the line becomes "set=3", and a rule "fail set 3 exit=5" applies
            // now.
            n = wcstol(line.c_str() + eq + 1, nullptr, 10) + 1;
            line = operation + L"=" + std::to_wstring(n);
            found = true;
        }
    }
    if (!found) counts.push_back(operation + L"=1");
    std::wstring text;
    for (const std::wstring& line : counts) text += line + L"\n";
    // The count is saved before the rules are read, so a call that is made to fail counts as well.
    // A rule for call 1 therefore hits once and the retry gets through.
    WriteText(countsPath, Utf8(text));

    for (const std::wstring& line : ReadLines(L"C:\\simhost\\bcdedit\\config.txt")) {
        std::vector<std::wstring> w = Words(line);
        // Lines with fewer than four words or another first word are passed over, so remarks in
        // the file do no harm.
        if (w.size() < 4 || Lower(w[0]) != L"fail" || Lower(w[1]) != operation) continue;
        // The first rule that fits decides. One with an unknown action is skipped and the search
        // goes on with the next line.
        if (w[2] != L"*" && wcstol(w[2].c_str(), nullptr, 10) != n) continue;
        std::wstring action = Lower(w[3]);
        if (action == L"garble") {
            fault.garble = true;
            return true;
        }
        if (action.rfind(L"exit=", 0) == 0) {
            // Skips the 5 characters of "exit=". Base 0 allows hexadecimal codes like 0x5. The
            // code picks the error text in Run; it does not become the exit code.
            fault.code = static_cast<int>(wcstoul(action.c_str() + 5, nullptr, 0));
            return true;
        }
    }
    return false;
}

// Has texts for codes 2, 5 and 21; any other code, 0 included, gets the text for a wrong
// parameter.
std::wstring SystemErrorText(int code) {
    switch (code) {
        case 2: return L"The system cannot find the file specified.";
        case 5: return L"Access is denied.";
        case 21: return L"The device is not ready.";
        default: return L"The parameter is incorrect.";
    }
}

void RecordCall() {
    // Append mode keeps the earlier calls, and binary mode keeps "\r\n" from being widened to
    // "\r\r\n". If the log cannot be opened, the run continues without a record.
    FILE* log = _wfopen(kCallLog, L"ab");
    if (!log) return;
    std::string line = Utf8(std::wstring(L"bcdedit\t") + ::GetCommandLineW() + L"\r\n");
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
}

int Enumerate(Store& store, const std::vector<std::wstring>& args) {
    bool verbose = false;
    // "active" is the choice when no argument names another. Of several arguments other than /v,
    // the last one counts.
    std::wstring what = L"active";
    for (size_t i = 1; i < args.size(); ++i) {
        if (Lower(args[i]) == L"/v") verbose = true;
        else what = Lower(args[i]);
    }
    // Pointers into store.entries, valid because nothing here adds or removes entries.
    std::vector<const Entry*> shown;
    // Compares by kind alone; together with the stable sort, entries of one kind keep their order
    // in the store.
    auto byKind = [](const Entry* a, const Entry* b) { return KindRank(a->type) < KindRank(b->type); };
    if (what == L"all") {
        for (const Entry& e : store.entries) shown.push_back(&e);
        std::stable_sort(shown.begin(), shown.end(), byKind);
    } else if (what == L"firmware") {
        for (const Entry& e : store.entries)
            if (e.type == L"fwbootmgr" || e.type == L"fwapp") shown.push_back(&e);
        std::stable_sort(shown.begin(), shown.end(), byKind);
    } else if (what == L"active") {
        // The boot manager comes first, then its loaders as displayorder lists them, without
        // sorting, since that is the order of the boot menu. Identifiers with no entry in the
        // store are passed over, and loaders outside the list are not shown.
        for (Entry& e : store.entries) {
            if (e.type != L"bootmgr") continue;
            shown.push_back(&e);
            if (Element* order = e.Find(L"displayorder"))
                for (const std::wstring& id : order->values)
                    if (Entry* loader = FindEntry(store, Lower(id))) shown.push_back(loader);
        }
    } else if (what == L"osloader" || what == L"bootmgr" || what == L"device" || what == L"resume") {
        for (const Entry& e : store.entries)
            if (e.type == what) shown.push_back(&e);
    } else if (!what.empty() && what[0] == L'{') {
        if (Entry* e = FindEntry(store, Resolve(store, what))) shown.push_back(e);
    } else {
        return BadCommand();
    }
    if (shown.empty()) {
        // A well-formed request that finds nothing is no error: an {id} without an entry also ends
        // here with exit code 0.
        Say(L"There are no matching objects or the store is empty.");
        return 0;
    }
    for (const Entry* e : shown) PrintEntry(store, *e, verbose);
    return 0;
}

int Create(Store& store, const std::vector<std::wstring>& args) {
    std::wstring id, description, type;
    for (size_t i = 1; i < args.size(); ++i) {
        std::wstring a = Lower(args[i]);
        // The test for a following argument makes a trailing /d or /application fall through to
        // BadCommand instead of reading past the end.
        if (a == L"/d" && i + 1 < args.size()) description = args[++i];
        else if (a == L"/application" && i + 1 < args.size()) {
            type = Lower(args[++i]);
            if (type != L"osloader" && type != L"bootsector" && type != L"resume" && type != L"startup") return BadCommand();
        } else if (a == L"/device") type = L"device";
        else if (!a.empty() && a[0] == L'{') id = Resolve(store, a);
        else return BadCommand();
    }
    // Either a kind or an identifier is needed. With an identifier alone the entry becomes a
    // device entry, so "/create {ramdiskoptions} /d X" makes device options under that alias's
    // GUID.
    if (type.empty() && id.empty()) return BadCommand();
    if (id.empty()) {
        wchar_t guid[40];
        // The number fills both ends of the GUID: nextId 10 gives
        // {5e1f000a-bcd0-4000-8000-00000000000a}. With four hex digits each, that is 38 characters
        // and the terminator, which fit the 40 of the buffer.
        swprintf(guid, 40, L"{5e1f%04x-bcd0-4000-8000-00000000%04x}", store.nextId, store.nextId);
        ++store.nextId;
        id = guid;
    }
    if (FindEntry(store, id)) {
        Fail(L"An error occurred while attempting to create the specified entry.", L"Cannot create a file when that file already exists.");
        return kFailed;
    }
    Entry e{id, type.empty() ? L"device" : type, L"", {}};
    if (!description.empty()) e.elements.push_back(Element{L"description", {description}});
    store.entries.push_back(e);
    // Names the new entry by its GUID, never by an alias, so a caller can pick the identifier out
    // of the message for its next commands.
    Say(LanguageOf(store).createdBefore + id + LanguageOf(store).createdAfter);
    return 0;
}

// /copy {id} /d TEXT: a new entry of the same kind and elements, described by TEXT.
int Copy(Store& store, const std::vector<std::wstring>& args) {
    // Exactly four arguments: a TEXT of several words has to be quoted. Set is more lenient and
    // joins the remaining words.
    if (args.size() != 4 || Lower(args[2]) != L"/d" || args[3].empty()) return BadCommand();
    Entry* source = FindEntry(store, Resolve(store, args[1]));
    if (!source) return EntryMissing();
    wchar_t guid[40];
    swprintf(guid, 40, L"{5e1f%04x-bcd0-4000-8000-00000000%04x}", store.nextId, store.nextId);
    ++store.nextId;
    // Copied by value before the push_back below, which may move the entries and leave source
    // dangling.
    Entry copy = *source;
    copy.id = guid;
    if (Element* d = copy.Find(L"description")) d->values = {args[3]};
    else copy.elements.push_back(Element{L"description", {args[3]}});
    // No list of the boot manager is changed, so the copy is missing from "/enum active" until
    // /displayorder adds it.
    store.entries.push_back(copy);
    Say(LanguageOf(store).copiedBefore + copy.id + LanguageOf(store).copiedAfter);
    return 0;
}

// The entry, the element name and the value are checked in this order, which decides the message
// shown when several are wrong. Nothing is changed until all three pass.
int Set(Store& store, const std::vector<std::wstring>& args) {
    if (args.size() < 4) return BadCommand();
    Entry* e = FindEntry(store, Resolve(store, args[1]));
    if (!e) return EntryMissing();
    std::wstring name = Lower(args[2]);
    std::wstring value = args[3];
    // Joins unquoted words with single spaces, so "/set {id} description My Windows" stores "My
    // Windows".
    for (size_t i = 4; i < args.size(); ++i) value += L" " + args[i];
    if (!IsKnownElement(name)) {
        Fail(L"The element data type specified is not recognized, or does not apply to the specified entry.",
             L"Run \"bcdedit /?\" for command line assistance.");
        Say(L"Element not found.");
        return kFailed;
    }
    std::wstring normal = NormaliseValue(store, name, value);
    if (normal.empty()) {
        Fail(L"The set command specified is not valid.", L"Run \"bcdedit /?\" for command line assistance.");
        Say(L"The parameter is incorrect.");
        return kFailed;
    }
    std::vector<std::wstring> values = IsList(name) ? Split(normal, L';') : std::vector<std::wstring>{normal};
    // An existing element keeps its place and gets the new values; a list is replaced as a whole,
    // not extended. ChangeList is the way to add single identifiers.
    if (Element* el = e->Find(name)) el->values = values;
    else e->elements.push_back(Element{name, values});
    Say(LanguageOf(store).completed);
    return 0;
}

int Delete(Store& store, const std::vector<std::wstring>& args) {
    if (args.size() < 2) return BadCommand();
    // The identifier is copied out before anything is erased, because "{default}" or "{current}"
    // is needed again in the sweep below.
    std::wstring id = Resolve(store, args[1]);
    for (size_t i = 0; i < store.entries.size(); ++i) {
        if (store.entries[i].id != id) continue;
        // The indexes after i shift here, which does no harm because the loop is left by the
        // return below.
        store.entries.erase(store.entries.begin() + static_cast<long>(i));
        // The boot manager's lists no longer name a deleted entry; a list
        // left empty goes.
        for (Entry& e : store.entries) {
            // Goes through the lists of all remaining entries, inherit included. Single references
            // such as default or resumeobject are not lists and keep the deleted GUID. Counting k
            // down lets the erase happen without skipping a value.
            for (Element& el : e.elements)
                for (size_t k = el.values.size(); k-- > 0;)
                    if (IsList(el.name) && Lower(el.values[k]) == id)
                        el.values.erase(el.values.begin() + static_cast<long>(k));
            // A second pass, run after the values are gone, because erasing an element inside the
            // loop above would upset its iteration.
            for (size_t k = e.elements.size(); k-- > 0;)
                if (IsList(e.elements[k].name) && e.elements[k].values.empty())
                    e.elements.erase(e.elements.begin() + static_cast<long>(k));
        }
        Say(LanguageOf(store).completed);
        return 0;
    }
    return EntryMissing();
}

// Matches the name against what the entry holds and not against kKnownElements, so an element
// seeded in the file can be removed even if /set does not know it. An absent element is an error.
int DeleteValue(Store& store, const std::vector<std::wstring>& args) {
    if (args.size() < 3) return BadCommand();
    Entry* e = FindEntry(store, Resolve(store, args[1]));
    if (!e) return EntryMissing();
    std::wstring name = Lower(args[2]);
    for (size_t i = 0; i < e->elements.size(); ++i) {
        if (e->elements[i].name != name) continue;
        e->elements.erase(e->elements.begin() + static_cast<long>(i));
        Say(LanguageOf(store).completed);
        return 0;
    }
    Fail(L"An error occurred while attempting to delete the specified data element.", L"Element not found.");
    return kFailed;
}

// /bootsequence and /displayorder: lists of the boot manager.
int ChangeList(Store& store, const std::vector<std::wstring>& args, const std::wstring& name) {
    std::vector<std::wstring> ids;
    std::wstring mode;
    for (size_t i = 1; i < args.size(); ++i) {
        std::wstring a = Lower(args[i]);
        if (a == L"/addfirst" || a == L"/addlast" || a == L"/remove") mode = a;
        else if (!a.empty() && a[0] == L'{') ids.push_back(Resolve(store, a));
        else return BadCommand();
    }
    if (ids.empty()) return BadCommand();
    Entry* manager = FindEntry(store, Resolve(store, L"{bootmgr}"));
    if (!manager) return EntryMissing();
    // All identifiers are checked before the list is touched, so one unknown entry leaves
    // everything as it was. This applies to /remove too.
    for (const std::wstring& id : ids)
        if (!FindEntry(store, id)) return EntryMissing();
    Element* list = manager->Find(name);
    // An empty element is added so that the code below has one path for all modes. The pointer is
    // taken after the push_back, which may move the elements. If the list is still empty at the
    // end, as after /remove on a missing list, it is taken out again.
    if (!list) {
        manager->elements.push_back(Element{name, {}});
        list = &manager->elements.back();
    }
    auto drop = [&](const std::wstring& id) {
        for (size_t k = list->values.size(); k-- > 0;)
            if (Lower(list->values[k]) == id) list->values.erase(list->values.begin() + static_cast<long>(k));
    };
    if (mode.empty()) {
        list->values = ids;
    } else if (mode == L"/remove") {
        for (const std::wstring& id : ids) drop(id);
    } else {
        // Identifiers already listed are taken out first, so they move instead of appearing twice.
        // With the list A, B, C, "/displayorder C A /addfirst" leaves B and then gives C, A, B:
        // the new ones keep the order in which they were typed.
        for (const std::wstring& id : ids) drop(id);
        list->values.insert(mode == L"/addfirst" ? list->values.begin() : list->values.end(), ids.begin(), ids.end());
    }
    if (list->values.empty()) {
        // list points into the elements being erased here and must not be used after this.
        for (size_t i = 0; i < manager->elements.size(); ++i)
            if (manager->elements[i].name == name) manager->elements.erase(manager->elements.begin() + static_cast<long>(i));
    }
    Say(LanguageOf(store).completed);
    return 0;
}

int Run(std::vector<std::wstring> args) {
    std::wstring storePath = kDefaultStore;
    // /store counts only as the first argument and is removed with its file name, so that args[0]
    // is the command for all handlers. "/store FILE" alone therefore lists the active entries of
    // that file.
    if (args.size() >= 2 && Lower(args[0]) == L"/store") {
        storePath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) args.push_back(L"/enum");
    std::wstring command = Lower(args[0]);
    if (command.empty() || command[0] != L'/') return BadCommand();
    std::wstring operation = command.substr(1);
    Fault fault;
    // Comes before the store is opened, so a requested failure appears even without a store file.
    // Commands that turn out to be unknown are counted as well, because the name is checked
    // further down.
    if (TakeFault(operation, fault)) {
        if (fault.garble) {
            Say(L"\x01\x7f#?  identifier");
            Say(L"---");
            Say(L"recoverysequence");
            Say(L"device ramdisk=[");
            // The exit code reports success here, so just a caller that examines the text can
            // notice the failure.
            return 0;
        }
        Fail(L"The boot configuration data store could not be opened.", SystemErrorText(fault.code));
        return kFailed;
    }
    Store store;
    if (!LoadStore(storePath, store)) {
        Fail(L"The boot configuration data store could not be opened.", L"The system cannot find the file specified.");
        return kFailed;
    }
    int code;
    // Only /enum clears this; reading must not rewrite the store file.
    bool changes = true;
    if (operation == L"enum") {
        code = Enumerate(store, args);
        changes = false;
    } else if (operation == L"create") code = Create(store, args);
    else if (operation == L"copy") code = Copy(store, args);
    else if (operation == L"set") code = Set(store, args);
    else if (operation == L"delete") code = Delete(store, args);
    else if (operation == L"deletevalue") code = DeleteValue(store, args);
    else if (operation == L"bootsequence") code = ChangeList(store, args, L"bootsequence");
    else if (operation == L"displayorder") code = ChangeList(store, args, L"displayorder");
    else return BadCommand();
    // Commands change the store in memory, and it is written after success alone. A command that
    // failed leaves the file as it was, nextId included.
    if (code == 0 && changes && !SaveStore(storePath, store)) {
        // The command has already put its success message into the buffer; it must go before the
        // error is printed, or both would appear.
        output.clear();
        Fail(L"An error occurred while attempting to perform the specified operation.", L"Access is denied.");
        return kFailed;
    }
    return code;
}

}  // namespace

int wmain() {
    // Declared first, so it is destroyed last, after the output has been written.
    simhost::TimingRecord timing(L"bcdedit");
    // Logged before the arguments are examined, so runs that are refused or made to fail are
    // recorded too.
    RecordCall();
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    // Starts at 1 to leave out the program name. If the command line cannot be split, args stays
    // empty and Run treats it like a call without arguments.
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    if (argv) ::LocalFree(argv);
    int code = Run(args);
    // The one place where the gathered output is written. Run must therefore return normally on
    // every path; an exit from inside it would lose the text.
    Flush();
    return code;
}
