// Reading what dism.exe shows: its console progress bar and the driver lines
// of /Add-Driver. Plain strings in, plain values out.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// The bar is looked for in rows 0 to 9 of the screen buffer (row 0 never
// counts: it is the blank first line of the banner), 70 characters a row.
inline constexpr int kProgressRowsSearched = 10;
inline constexpr int kProgressReadWidth = 70;
// The final screen capture reads at most this many columns of each row.
inline constexpr int kConsoleCaptureWidth = 1000;
inline constexpr size_t kMaxDriverNameLength = 99;

// True when row (its number on the screen) is DISM's progress bar row.
bool IsProgressRow(int row, std::wstring_view text);

// The percentage of a bar such as "[=====  45.0%   ]": after the "[", the
// run of "=" is skipped (the run may or may not reach the number), then
// blanks, then the digits up to the first non-digit. Nothing when no digit
// follows (a garbled row must not move the bar back to 0); above 100 is 100.
std::optional<int> ParseProgressPercent(std::wstring_view row);

// A console row without its trailing blanks.
std::wstring TrimRowRight(std::wstring_view row);

// The driver named by one line of /Add-Driver output, in lower case, at most
// kMaxDriverNameLength characters; nothing when the line names no .inf file.
// The usual line is "Installing 1 of 3 - C:\drv\x.inf: The driver package
// was successfully installed." and gives "x.inf".
std::optional<std::wstring> DriverNameFromLine(std::wstring_view line);

}  // namespace qf
