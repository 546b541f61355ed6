#include "build/InstallSubpath.h"

namespace qf {

std::wstring InstallSubpath::Join() const {
    std::wstring joined;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined += separator;
        joined += names[i];
    }
    return joined;
}

std::wstring InstallSubpath::Join(std::wstring_view prefix) const {
    if (prefix.empty()) return Join();
    std::wstring joined(prefix);
    for (const std::wstring& name : names) {
        joined += separator;
        joined += name;
    }
    return joined;
}

const InstallSubpath& StandardSubpath(SubpathProgram program) {
    static const InstallSubpath kStandard[kSubpathProgramCount] = {
        {{L"Quillfen Labs", L"Corvane", L"V2"}},
        {{L"Quillfen Labs", L"Ostrane"}},
        {{L"Quillfen Labs", L"Varnum Tool Suite Pro"}},
    };
    return kStandard[program];
}

const InstallSubpath& BundleSubpath(SubpathProgram program) {
    static const InstallSubpath kBundle[kSubpathProgramCount] = {
        {{L"Quillfen Imaging Suite"}},
        {{L"Quillfen Imaging Suite", L"Ostrane"}},
        {{L"Quillfen Imaging Suite", L"Varnum Tool Suite Pro"}},
    };
    return kBundle[program];
}

CurrentSubpaths ChooseSubpaths(int corvaneMajorVersion) {
    auto pick = corvaneMajorVersion == 3 ? BundleSubpath : StandardSubpath;
    return {&pick(kSubpathCorvane), &pick(kSubpathOstrane), &pick(kSubpathVarnum)};
}

}  // namespace qf
