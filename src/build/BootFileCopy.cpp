#include "build/BootFileCopy.h"

#include <windows.h>

#include <vector>

#include "core/FileIo.h"
#include "core/FileTree.h"

namespace qf {
namespace {

// Creates one level only, so callers must name parents before children. The result is ignored
// because a folder that already exists is as good as a new one.
void MakeFolder(const std::wstring& path) { ::CreateDirectoryW(path.c_str(), nullptr); }

// One booting file as it sits below either Windows folder.
struct Item {
    // Starts with a backslash, since it is appended directly to the Windows folder's path.
    const wchar_t* below;  // below Windows (image and host alike)
};
constexpr Item kCdBootSector{L"\\Boot\\DVD\\PCAT\\etfsboot.com"};
// This variant starts without waiting for a key press, which is why it is tried before efisys.bin.
// Either one ends up under the name efisys.bin.
constexpr Item kEfiNoPrompt{L"\\Boot\\DVD\\EFI\\en-US\\efisys_noprompt.bin"};
constexpr Item kEfiPrompt{L"\\Boot\\DVD\\EFI\\en-US\\efisys.bin"};
constexpr Item kResources{L"\\Boot\\Resources\\bootres.dll"};
constexpr Item kBiosBcd{L"\\Boot\\DVD\\PCAT\\BCD"};
constexpr Item kRamDisk{L"\\Boot\\DVD\\PCAT\\BOOT.SDI"};
constexpr Item kBiosManager{L"\\Boot\\PCAT\\bootmgr"};
constexpr Item kFonts{L"\\Boot\\Fonts"};
constexpr Item kEfiManager{L"\\Boot\\EFI\\bootmgr.efi"};
constexpr Item kEfiLoader{L"\\Boot\\EFI\\bootmgfw.efi"};
constexpr Item kEfiBcd{L"\\Boot\\DVD\\EFI\\BCD"};

class BootFileCopier {
public:
    // Keeps a reference to the sources, so they must outlive the copier. The host is preferred
    // only in mode 2 with matching architectures; a mismatch in mode 2 falls back to preferring
    // the image.
    explicit BootFileCopier(const BootFileSources& s)
        : s_(s), iso_(s.prog + L"\\ISO"), preferHost_(s.architectureMatch && s.mode == 2),
          hostFallback_(s.architectureMatch) {}

    void Run() {
        if (s_.mode == 1)
            ImageThenHost();
        else
            TwoSources();
    }

private:
    std::wstring Image(const Item& item) const { return s_.imageWindows + item.below; }
    std::wstring HostFile(const Item& item) const { return s_.hostWindows + item.below; }

    // Here the host is used without regard to architectureMatch. The boot sector files are the
    // exception to host-over-image: for them the first source that yields a file wins, and the
    // image is asked first.
    void ImageThenHost() {
        const std::wstring etfs = s_.prog + L"\\etfsboot.com";
        CopyOver(Image(kCdBootSector), etfs);
        if (!FileExists(etfs)) CopyOver(HostFile(kCdBootSector), etfs);

        const std::wstring efisys = s_.prog + L"\\efisys.bin";
        for (const std::wstring& source :
             {Image(kEfiNoPrompt), Image(kEfiPrompt), HostFile(kEfiNoPrompt), HostFile(kEfiPrompt)}) {
            CopyOver(source, efisys);
            // Success is judged by the target being there, not by a result of the copy.
            if (FileExists(efisys)) break;
        }

        MakeBootFolders();
        ResourcesBothOver(iso_ + L"\\Boot\\Resources");
        for (const auto& [item, target] : BiosFiles()) BothOver(item, target);
        CopyTree(Image(kFonts), iso_ + L"\\Boot\\FONTS");
        CopyTree(HostFile(kFonts), iso_ + L"\\Boot\\FONTS");

        // Without a boot manager in either Windows folder the ISO stays BIOS-only; everything that
        // needs has been copied by this point.
        if (!FileExists(Image(kEfiManager)) && !FileExists(HostFile(kEfiManager))) return;
        MakeEfiFolders();
        BothOver(kEfiManager, iso_ + L"\\bootmgr.efi");
        // One 64-bit side is enough to choose the x64 name, as either side may supply the loader
        // in this mode.
        BothOver(kEfiLoader, EfiLoaderTarget(s_.host64 || s_.image64));
        BothOver(kEfiBcd, iso_ + L"\\efi\\microsoft\\boot\\BCD");
        CopyTree(Image(kFonts), iso_ + L"\\efi\\microsoft\\boot\\fonts");
        CopyTree(HostFile(kFonts), iso_ + L"\\efi\\microsoft\\boot\\fonts");
        ResourcesBothOver(iso_ + L"\\efi\\microsoft\\boot\\resources");
    }

    void TwoSources() {
        TwoSource(kCdBootSector, s_.prog + L"\\etfsboot.com");

        const std::wstring efisys = s_.prog + L"\\efisys.bin";
        CopyOver(Image(kEfiNoPrompt), efisys);
        if (!FileExists(efisys)) CopyOver(Image(kEfiPrompt), efisys);
        // The host is asked in two cases: the image gave nothing and the architectures match, or
        // the host is preferred, and then its file goes over the image's. Unlike in mode 1, only
        // one of the host's two variants is tried.
        if ((!FileExists(efisys) && s_.architectureMatch) || preferHost_) {
            if (FileExists(HostFile(kEfiNoPrompt)))
                CopyOver(HostFile(kEfiNoPrompt), efisys);
            else
                CopyOver(HostFile(kEfiPrompt), efisys);
        }

        MakeBootFolders();
        ResourcesTwoSource(iso_ + L"\\Boot\\Resources");
        for (const auto& [item, target] : BiosFiles()) TwoSource(item, target);
        FontsTwoSource(iso_ + L"\\Boot\\FONTS");

        // A boot manager on the host counts only when the architectures match, because TwoSource
        // would not take it otherwise.
        if (!FileExists(Image(kEfiManager)) && !(s_.architectureMatch && FileExists(HostFile(kEfiManager)))) return;
        MakeEfiFolders();
        TwoSource(kEfiManager, iso_ + L"\\bootmgr.efi");
        // The image's bitness alone decides the name: the host's loader is used only when the
        // architectures match.
        TwoSource(kEfiLoader, EfiLoaderTarget(s_.image64));
        TwoSource(kEfiBcd, iso_ + L"\\efi\\microsoft\\boot\\BCD");
        FontsTwoSource(iso_ + L"\\efi\\microsoft\\boot\\fonts");
        ResourcesTwoSource(iso_ + L"\\efi\\microsoft\\boot\\resources");
    }

    struct Placed {
        Item item;
        std::wstring target;
    };
    // The boot manager goes to the root of the ISO and the other two below Boot, so
    // MakeBootFolders has to run first.
    std::vector<Placed> BiosFiles() const {
        return {{kBiosBcd, iso_ + L"\\Boot\\BCD"},
                {kRamDisk, iso_ + L"\\Boot\\BOOT.SDI"},
                {kBiosManager, iso_ + L"\\bootmgr"}};
    }

    // UEFI firmware looks for these fixed names on removable media, so bootmgfw.efi is renamed on
    // the way, and the name must fit the loader's bitness.
    std::wstring EfiLoaderTarget(bool x64) const {
        return iso_ + (x64 ? L"\\efi\\boot\\bootx64.efi" : L"\\efi\\boot\\bootia32.efi");
    }

    void MakeBootFolders() const {
        MakeFolder(iso_ + L"\\Boot");
        MakeFolder(iso_ + L"\\Boot\\FONTS");
    }
    void MakeEfiFolders() const {
        for (const wchar_t* folder : {L"\\efi", L"\\efi\\boot", L"\\efi\\microsoft", L"\\efi\\microsoft\\boot",
                                      L"\\efi\\microsoft\\boot\\fonts"})
            MakeFolder(iso_ + folder);
    }

    // The image's file, then the host's over it.
    void BothOver(const Item& item, const std::wstring& target) const {
        CopyOver(Image(item), target);
        CopyOver(HostFile(item), target);
    }
    // The folder is made only once a source is known to exist, so an ISO without bootres.dll gets
    // no empty resources folder.
    void ResourcesBothOver(const std::wstring& folder) const {
        const std::wstring target = folder + L"\\bootres.dll";
        if (FileExists(Image(kResources))) {
            MakeFolder(folder);
            CopyOver(Image(kResources), target);
        }
        if (FileExists(HostFile(kResources))) {
            MakeFolder(folder);
            CopyOver(HostFile(kResources), target);
        }
    }

    // The preferred source, and the other one only where the host may stand
    // in for the image (same bitness).
    void TwoSource(const Item& item, const std::wstring& target) const {
        // With mode 2 and matching architectures the host comes first and the image fills gaps. In
        // the other cases the image comes first, and on a mismatch a file it lacks is left out.
        const std::wstring first = preferHost_ ? HostFile(item) : Image(item);
        const std::wstring second = preferHost_ ? Image(item) : HostFile(item);
        CopyOver(first, target);
        if (!FileExists(target) && hostFallback_) CopyOver(second, target);
    }
    void ResourcesTwoSource(const std::wstring& folder) const {
        if (!FileExists(Image(kResources)) && !FileExists(HostFile(kResources))) return;
        MakeFolder(folder);
        TwoSource(kResources, folder + L"\\bootres.dll");
    }
    // The preferred fonts go last, over the others.
    void FontsTwoSource(const std::wstring& target) const {
        // Both sets are copied even when the architectures differ, so the target gets the union of
        // the two, with the preferred side's file kept where names collide.
        if (preferHost_) {
            CopyTree(Image(kFonts), target);
            CopyTree(HostFile(kFonts), target);
        } else {
            CopyTree(HostFile(kFonts), target);
            CopyTree(Image(kFonts), target);
        }
    }

    const BootFileSources& s_;
    const std::wstring iso_;
    const bool preferHost_;
    const bool hostFallback_;
};

}  // namespace

void CopyQFWinREBootFiles(const BootFileSources& sources) { BootFileCopier(sources).Run(); }

}  // namespace qf
