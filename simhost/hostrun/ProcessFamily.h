// The processes of a job and their descendants. Wine 8 does not put a
// process that a job's process starts into the job, so a launcher that
// watches "the program and its children" follows the parent links too.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

namespace simhost {

inline std::vector<DWORD> ProcessFamily(HANDLE job) {
    std::vector<DWORD> family;
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    if (::QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
            family.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    if (family.empty()) return family;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return family;
    std::vector<PROCESSENTRY32W> all;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        all.push_back(entry);
    ::CloseHandle(snapshot);
    for (bool grew = true; grew;) {
        grew = false;
        for (const PROCESSENTRY32W& p : all) {
            bool member = std::find(family.begin(), family.end(), p.th32ProcessID) != family.end();
            bool parentIn = std::find(family.begin(), family.end(), p.th32ParentProcessID) != family.end();
            if (!member && parentIn) {
                family.push_back(p.th32ProcessID);
                grew = true;
            }
        }
    }
    return family;
}

// Ends the descendants that the job does not hold itself.
inline void EndProcessFamily(HANDLE job) {
    for (DWORD pid : ProcessFamily(job)) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process == nullptr) continue;
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

}  // namespace simhost
