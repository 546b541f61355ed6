// The parsed command line: each argument as an option or a bare word, the
// claims that the operations declare on it, and the queries they make.
// Pure logic, no system calls.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct CommandArg {
    bool option = false;        // began with "/" or "-" (removed from text)
    bool matched = false;       // a declaration claimed this option
    bool consumed = false;      // accounted for: a matched option or the value of one
    bool valueAllowed = true;   // the claiming declaration lets it carry a value
    std::wstring text;          // the argument without its leading "/" or "-"
    std::wstring name;          // the declared name that matched
    std::wstring value;         // the option's value
    bool free = false;          // passes every check, whatever it holds
};

class CommandLine {
public:
    // arguments[0] is the program path; the rest become entries in order.
    void Parse(const std::vector<std::wstring>& arguments);

    // Claims the first unclaimed option entry with this name (case ignored),
    // followed by nothing, ":" or a space. A claimed option without a value
    // takes the next bare argument as its value.
    void Declare(std::wstring_view name, bool valueAllowed, bool free);
    // Forgets every claim; text, option and free flags stay.
    void Reset();

    bool IsPresent(std::wstring_view name) const;
    bool HasValue(std::wstring_view name) const;
    // Present with a value of digits only, or "-" and digits.
    bool IsNumber(std::wstring_view name) const;
    bool IsNumberInRange(std::wstring_view name, int min, int max) const;
    std::wstring Value(std::wstring_view name) const;
    // The value as a decimal integer (leading digits, clamped to the int
    // range so that a huge number never wraps into a small one); 0 when absent.
    int IntValue(std::wstring_view name) const;

    // True when every entry is free, or consumed and - for an option -
    // matched by a declaration that allows its value (or without a value).
    bool AllAccountedFor() const;

    const std::wstring& ProgramPath() const { return programPath_; }
    const std::vector<CommandArg>& Entries() const { return entries_; }

private:
    const CommandArg* Find(std::wstring_view name) const;

    std::wstring programPath_;
    std::vector<CommandArg> entries_;
    // Position of the entry found by the last query; repeated queries on the
    // same option start there.
    mutable std::ptrdiff_t lastFound_ = -1;
};

// Case-insensitive (ASCII) comparison used for option names.
bool SameOptionName(std::wstring_view a, std::wstring_view b);

// The process-wide command line, filled once at start-up.
CommandLine& ProcessCommandLine();

}  // namespace qf
