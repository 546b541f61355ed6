// Registry hive files loaded below HKEY_LOCAL_MACHINE: the image's SYSTEM,
// SOFTWARE and DEFAULT hives while the build writes them.
//
// NB: Wine's RegUnLoadKeyW drops every change made to a loaded hive. The
// first load of a process therefore checks once (a scratch hive in %TEMP%:
// load, write, unload, load, read); when the write was lost, each unload of
// a hive this process loaded first saves its root with RegSaveKeyW and puts
// the saved file in place of the hive file afterwards. Windows keeps its
// changes and never takes that path.
#pragma once
#include <windows.h>

#include <string>

#include "core/WinHandles.h"

namespace qf {

// SeRestorePrivilege, then SeBackupPrivilege, in the process token (one
// AdjustTokenPrivileges call each; the results are not checked).
void EnableHivePrivileges();

// RegLoadKeyW(HKEY_LOCAL_MACHINE, name, file). An empty name or file fails
// with ERROR_INVALID_PARAMETER. A failed load leaves no key of that name.
bool LoadHive(const std::wstring& name, const std::wstring& file, bool enablePrivileges, LONG& error);
// RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name), with the save step above when
// this process loaded the hive and the platform needs it.
bool UnloadHive(const std::wstring& name, bool enablePrivileges, LONG& error);

// HKEY_LOCAL_MACHINE\hiveName\subkey, created or opened (non-volatile,
// KEY_ALL_ACCESS); returns the status.
LONG CreateHiveKey(const std::wstring& hiveName, const std::wstring& subkey, RegKey& key);

// True when unloading a hive loses its changes here (decided once, on first use).
bool UnloadDropsChanges();

}  // namespace qf
