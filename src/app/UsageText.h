// The usage texts as rich text (RTF whose characters are UTF-8), built from
// numbered texts. Pure logic: the texts come from the source given.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qf {

enum class UsageVariant {
    General,     // the program's commands
    BootWim,     // /bootwim
    BootWimCvw,  // /bootwim with /cvw
    Build,       // /build
    BuildCvw,    // /build with /cvw
};

// A numbered text as UTF-8.
using UsageTextSource = std::function<std::string(int number)>;

// The rich text without its closing "}" (the window adds it). withError
// puts the command's error lines in; the CVW variants have none.
std::string BuildUsageText(UsageVariant variant, bool withError, const UsageTextSource& texts);

// Pieces of the usage's rich text, kept apart so that each can be tested.
class RichText {
public:
    RichText();
    RichText& End(int count = 1);
    RichText& Text(std::string_view text, int ends = 0);
    RichText& Bold(std::string_view text, int ends = 0);
    RichText& Centred();
    RichText& LeftAligned();
    RichText& HangingIndent(int twips);
    RichText& RedOn();
    RichText& RedOff();
    RichText& OptionLine(std::string_view name, std::string_view text, int ends);
    RichText& ExampleLine(std::string_view example, std::string_view command, int ends);
    RichText& TabLine(std::string_view text, int ends = 0);
    const std::string& Rtf() const { return rtf_; }

private:
    void Escaped(std::string_view text);
    std::string rtf_;
};

// The same rich text with every character beyond ASCII written as an RTF
// Unicode escape (backslash, "u", the number, "?"), so that no rich-edit
// control has to know that the bytes are UTF-8 (some read them in the ANSI
// code page whatever code page they are given). Bytes that are not UTF-8
// become U+FFFD.
std::string EscapeNonAscii(std::string_view rtf);

// "%d" in format replaced by the numbers in order ("%%" gives "%").
std::string FormatNumbers(std::string_view format, std::initializer_list<int> numbers);

}  // namespace qf
