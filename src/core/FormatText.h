// The runtime's own wide formatting, as the log uses it ("%s" takes a wide
// string), for code that does not read <windows.h>.
#pragma once
#include <cstdarg>
#include <string>

namespace qf {

std::wstring FormatText(const wchar_t* format, ...);
std::wstring FormatTextV(const wchar_t* format, va_list args);

}  // namespace qf
