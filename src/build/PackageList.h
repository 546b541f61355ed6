// The .cab packages a build installs into a QFWinPE image, in the order they
// are to be installed.
#pragma once
#include <string>
#include <vector>

namespace qf {

class PackageList {
public:
    // Appends a full path unless an entry equal to it ignoring case is
    // there already; true when it was appended.
    bool Add(const std::wstring& path);
    bool Contains(const std::wstring& path) const;
    void Clear() { paths_.clear(); }
    bool Empty() const { return paths_.empty(); }
    size_t Count() const { return paths_.size(); }
    const std::vector<std::wstring>& Paths() const { return paths_; }

private:
    std::vector<std::wstring> paths_;
};

}  // namespace qf
