#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandChecks.h"
#include "process/CommandLine.h"

using namespace qf;

namespace {

CommandLine Parsed(std::vector<std::wstring> arguments) {
    arguments.insert(arguments.begin(), L"C:\\QFWinPE\\QFWinPE.exe");
    CommandLine line;
    line.Parse(arguments);
    return line;
}

// ---- The grammar: entries, claims, values --------------------------------

TEST(CommandLineGrammar, ParseMarksOptionsAndDropsOneLeadingMark) {
    CommandLine line = Parsed({L"/a", L"-b", L"word", L"//c", L"", L"/"});
    EXPECT_EQ(line.ProgramPath(), L"C:\\QFWinPE\\QFWinPE.exe");
    const auto& e = line.Entries();
    ASSERT_EQ(e.size(), 6u);
    std::vector<std::pair<bool, std::wstring>> seen;
    for (const CommandArg& a : e) {
        seen.emplace_back(a.option, a.text);
        EXPECT_FALSE(a.matched || a.consumed || a.free);
        EXPECT_TRUE(a.valueAllowed);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::wstring>>{
                        {true, L"a"}, {true, L"b"}, {false, L"word"}, {true, L"/c"}, {false, L""}, {true, L""}}));
    // A fresh parse forgets the earlier one.
    line.Parse({L"prog"});
    EXPECT_TRUE(line.Entries().empty());
    EXPECT_TRUE(line.AllAccountedFor());
}

TEST(CommandLineGrammar, ValueForms) {
    struct Case {
        std::vector<std::wstring> args;
        std::wstring value;
    } cases[] = {
        {{L"/force:30"}, L"30"},
        {{L"-force", L"30"}, L"30"},
        {{L"/force 30"}, L"30"},       // one argument written in quotes
        {{L"/FORCE:30"}, L"30"},       // the name ignores case, the value is kept
        {{L"/force::30"}, L":30"},     // only the first separator goes
        {{L"/force: 30"}, L" 30"},
        {{L"/force:", L"30"}, L"30"},  // an empty value takes the next bare word
        {{L"/force", L"/quiet"}, L""}, // an option is never a value
        {{L"/force"}, L""},
    };
    for (const Case& c : cases) {
        CommandLine line = Parsed(c.args);
        line.Declare(L"force", true, false);
        SCOPED_TRACE(c.args[0]);
        EXPECT_TRUE(line.IsPresent(L"force"));
        EXPECT_EQ(line.Value(L"force"), c.value);
        EXPECT_EQ(line.HasValue(L"force"), !c.value.empty());
    }
}

TEST(CommandLineGrammar, NameMustEndAtSeparator) {
    for (const wchar_t* text : {L"/builds", L"/buil", L"/build-x", L"/build=1", L"build"}) {
        CommandLine line = Parsed({text});
        line.Declare(L"build", true, false);
        EXPECT_FALSE(line.IsPresent(L"build")) << text;
        EXPECT_FALSE(line.AllAccountedFor()) << text;
    }
}

TEST(CommandLineGrammar, DeclareClaimsOnlyTheFirstOccurrence) {
    CommandLine line = Parsed({L"/quiet:1", L"/quiet:2"});
    line.Declare(L"quiet", true, false);
    EXPECT_EQ(line.Value(L"quiet"), L"1");
    EXPECT_TRUE(line.Entries()[0].matched);
    EXPECT_FALSE(line.Entries()[1].matched);
    EXPECT_FALSE(line.AllAccountedFor());
    // A second declaration of the same name claims the second occurrence.
    line.Declare(L"quiet", true, false);
    EXPECT_TRUE(line.Entries()[1].matched);
    EXPECT_TRUE(line.AllAccountedFor());
    EXPECT_EQ(line.Value(L"quiet"), L"1");  // queries find the first claim
}

TEST(CommandLineGrammar, ValueEntryTakesTheFreeFlagAndSurvivesReset) {
    CommandLine line = Parsed({L"/lang", L"de", L"/md", L"x"});
    line.Declare(L"lang", true, true);
    line.Declare(L"md", false, false);
    const auto& e = line.Entries();
    EXPECT_TRUE(e[1].consumed && e[1].free);
    EXPECT_TRUE(e[3].consumed && !e[3].free);
    EXPECT_EQ(line.Value(L"md"), L"x");
    EXPECT_FALSE(line.AllAccountedFor());  // md may not carry a value

    line.Reset();
    for (const CommandArg& a : e) {
        EXPECT_FALSE(a.matched || a.consumed);
        EXPECT_TRUE(a.valueAllowed);
        EXPECT_TRUE(a.name.empty() && a.value.empty());
    }
    EXPECT_EQ(e[0].text, L"lang");
    EXPECT_TRUE(e[0].free && e[1].free);
    EXPECT_FALSE(line.IsPresent(L"lang"));
    EXPECT_FALSE(line.IsPresent(L"md"));
    line.Declare(L"md", true, false);
    EXPECT_TRUE(line.AllAccountedFor());  // lang and its value stay free
}

TEST(CommandLineGrammar, AllAccountedFor) {
    struct Case {
        std::vector<std::wstring> args;
        bool expected;
    } cases[] = {
        {{}, true},
        {{L"/a"}, true},
        {{L"/a:1"}, true},                // value allowed
        {{L"/n"}, true},                  // no value, none given
        {{L"/n:1"}, false},               // value not allowed
        {{L"/n", L"word"}, false},        // the bare word became a forbidden value
        {{L"/a", L"word"}, true},
        {{L"/a", L"w1", L"w2"}, false},   // a second bare word is nobody's value
        {{L"word"}, false},
        {{L"/x"}, false},                 // never declared
        {{L"/f:anything"}, true},         // free entries pass whatever they hold
        {{L"/f", L"more"}, true},         // and so does their value
        {{L"/f:x", L"more"}, false},      // a word after a value is still nobody's
    };
    int row = 0;
    for (const Case& c : cases) {
        CommandLine line = Parsed(c.args);
        line.Declare(L"a", true, false);
        line.Declare(L"n", false, false);
        line.Declare(L"f", false, true);
        EXPECT_EQ(line.AllAccountedFor(), c.expected) << "row " << row;
        ++row;
    }
}

TEST(CommandLineGrammar, NumbersAndRanges) {
    struct Case {
        std::wstring value;
        bool number;
        int intValue;
        bool inRange;  // 5..120
    } cases[] = {
        {L"30", true, 30, true},       {L"5", true, 5, true},         {L"120", true, 120, true},
        {L"4", true, 4, false},        {L"121", true, 121, false},    {L"-5", true, -5, false},
        {L"-", false, 0, false},       {L"", false, 0, false},        {L"3a", false, 3, false},
        {L"a3", false, 0, false},      {L" 30", false, 30, false},    {L"+30", false, 30, false},
        {L"007", true, 7, true},
        // Too big for an int: clamped, never wrapped into the range.
        {L"4294967326", true, INT_MAX, false},
        {L"99999999999999999999999", true, INT_MAX, false},
        {L"-99999999999", true, INT_MIN, false},
    };
    for (const Case& c : cases) {
        CommandLine line = Parsed({L"/force:" + c.value});
        line.Declare(L"force", true, false);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(line.IsNumber(L"force"), c.number);
        EXPECT_EQ(line.IntValue(L"force"), c.intValue);
        EXPECT_EQ(line.IsNumberInRange(L"force", 5, 120), c.inRange);
    }
    CommandLine none = Parsed({});
    EXPECT_EQ(none.IntValue(L"force"), 0);
    EXPECT_FALSE(none.IsNumber(L"force"));
    EXPECT_EQ(none.Value(L"force"), L"");
}

TEST(CommandLineGrammar, QueriesOnAlternatingNamesFindTheirOwnEntry) {
    CommandLine line = Parsed({L"/run:a.cmd", L"/status:3", L"/Force:10"});
    for (const wchar_t* n : {L"run", L"status", L"force"}) line.Declare(n, true, false);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(line.Value(L"status"), L"3");
        EXPECT_EQ(line.Value(L"RUN"), L"a.cmd");
        EXPECT_EQ(line.IntValue(L"force"), 10);
        EXPECT_FALSE(line.IsPresent(L"quiet"));
        EXPECT_EQ(line.IntValue(L"status"), 3);
    }
    line.Reset();
    EXPECT_FALSE(line.IsPresent(L"status"));  // the remembered position is gone with the claims
}

// ---- The command checks as a table of command lines ----------------------

enum class Shown { Nothing, General, GeneralWithError, BootWim, BootWimWithError, BootWimCvw, Build,
                   BuildWithError, BuildCvw };

struct Outcome {
    MainPath path;
    bool valid;
    Shown usage;
    bool runs;
};

Shown UsageOf(const CommandVerdict& v) {
    if (!v.showUsage) return Shown::Nothing;
    switch (v.usage) {
        case UsageVariant::BootWim: return v.valid ? Shown::BootWim : Shown::BootWimWithError;
        case UsageVariant::BootWimCvw: return Shown::BootWimCvw;
        case UsageVariant::Build: return v.valid ? Shown::Build : Shown::BuildWithError;
        case UsageVariant::BuildCvw: return Shown::BuildCvw;
        case UsageVariant::General: break;
    }
    return Shown::General;
}

// The dispatcher's decisions, in its order, on a parsed line.
Outcome Decide(CommandLine& line) {
    DeclareLanguageOption(line);
    MainPath path = ChooseMainPath(line);
    switch (path) {
        case MainPath::BootWim: {
            CommandVerdict v = CheckBootWimCommand(line);
            return {path, v.valid, UsageOf(v), v.run};
        }
        case MainPath::Build: {
            CommandVerdict v = CheckBuildCommand(line);
            return {path, v.valid, UsageOf(v), v.run};
        }
        case MainPath::GeneralUsage: return {path, true, Shown::General, false};
        case MainPath::Wizard: return {path, true, Shown::Nothing, false};
        case MainPath::Invalid: return {path, false, Shown::GeneralWithError, false};
    }
    return {};
}

struct CheckCase {
    std::vector<std::wstring> args;
    Outcome expected;
    std::vector<std::pair<std::wstring, std::wstring>> values = {};  // queried after the checks
};

const MainPath B = MainPath::BootWim, U = MainPath::Build, G = MainPath::GeneralUsage, W = MainPath::Wizard,
               X = MainPath::Invalid;

const CheckCase kCases[] = {
    // Top level.
    {{L"/?"}, {G, true, Shown::General, false}},
    {{L"/lang:de", L"/?"}, {G, true, Shown::General, false}, {{L"lang", L"de"}}},
    {{L"/lang", L"de"}, {W, true, Shown::Nothing, false}, {{L"lang", L"de"}}},
    {{L"/lang:zz"}, {W, true, Shown::Nothing, false}, {{L"lang", L"zz"}}},
    {{L"/lang"}, {W, true, Shown::Nothing, false}, {{L"lang", L""}}},
    {{L"/nonsense"}, {X, false, Shown::GeneralWithError, false}},
    {{L"/builds"}, {X, false, Shown::GeneralWithError, false}},
    {{L"stray"}, {X, false, Shown::GeneralWithError, false}},
    {{L"/"}, {X, false, Shown::GeneralWithError, false}},
    {{L"/lang:de", L"/lang:fr"}, {X, false, Shown::GeneralWithError, false}},  // given twice
    {{L"/nonsense", L"/?"}, {G, true, Shown::General, false}},
    {{L"/bootwim", L"/build"}, {W, true, Shown::Nothing, false}},
    {{L"/build", L"/create"}, {W, true, Shown::Nothing, false}},
    {{L"/bootwim", L"/build", L"/create"}, {W, true, Shown::Nothing, false}},
    {{L"/bootwim", L"/build", L"/?"}, {G, true, Shown::General, false}},
    {{L"/bootwim", L"/build", L"/x"}, {X, false, Shown::GeneralWithError, false}},

    // Boot WIM.
    {{L"/bootwim", L"x.wim"}, {B, true, Shown::Nothing, true}, {{L"bootwim", L"x.wim"}}},
    {{L"-BootWim:x.wim", L"/lang:de"}, {B, true, Shown::Nothing, true}, {{L"bootwim", L"x.wim"}}},
    {{L"/bootwim", L"/force:200", L"x.wim"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:200"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:4"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:121"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:4294967326"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:soon"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/force:5"}, {B, true, Shown::Nothing, true}, {{L"force", L"5"}}},
    {{L"/bootwim", L"x.wim", L"-force", L"120"}, {B, true, Shown::Nothing, true}, {{L"force", L"120"}}},
    {{L"/bootwim", L"x.wim", L"/force 30"}, {B, true, Shown::Nothing, true}, {{L"force", L"30"}}},
    {{L"/bootwim", L"x.wim", L"/force"}, {B, true, Shown::Nothing, true}, {{L"force", L""}}},
    {{L"/bootwim", L"x.wim", L"/noboot", L"extra"}, {B, true, Shown::Nothing, true},
     {{L"bootwim", L"x.wim"}, {L"noboot", L"extra"}}},
    {{L"/bootwim", L"x.wim", L"/run", L"a.cmd", L"/status:2", L"/idt", L"/mdl", L"/quiet", L"/noboot"},
     {B, true, Shown::Nothing, true}, {{L"run", L"a.cmd"}, {L"status", L"2"}}},
    {{L"/bootwim", L"x.wim", L"y.wim"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/quiet", L"/quiet"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/md"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/?"}, {B, true, Shown::BootWim, false}},
    {{L"/bootwim", L"x.wim", L"/quiet", L"/?"}, {B, true, Shown::BootWim, false}},
    {{L"/bootwim", L"/reset", L"/quiet"}, {B, true, Shown::Nothing, true}},
    {{L"/bootwim", L"/reset", L"/quiet", L"/cvw", L"/lang:de"}, {B, true, Shown::Nothing, true}},
    {{L"/bootwim", L"/remove", L"/quiet"}, {B, true, Shown::Nothing, true}},
    {{L"/bootwim", L"/reset", L"/run", L"a.cmd"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/reset:now"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"x.wim", L"/reset"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/reset", L"/remove"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/remove", L"/noboot"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/reset", L"/?"}, {B, false, Shown::BootWimWithError, false}},
    {{L"/bootwim", L"/reset", L"/cvw:1"}, {B, false, Shown::Nothing, false}},
    {{L"/bootwim", L"/cvw:2"}, {B, false, Shown::Nothing, false}},
    {{L"/bootwim", L"/cvw:-1"}, {B, false, Shown::Nothing, false}},
    {{L"/bootwim", L"/cvw", L"/bogus"}, {B, false, Shown::Nothing, false}},
    {{L"/bootwim", L"/cvw"}, {B, true, Shown::Nothing, true}},
    {{L"/bootwim", L"/cvw:1", L"/rebuild", L"/run", L"c.cvw", L"/force:10"}, {B, true, Shown::Nothing, true},
     {{L"cvw", L"1"}, {L"run", L"c.cvw"}}},
    {{L"/bootwim", L"/cvw", L"/?"}, {B, true, Shown::BootWimCvw, false}},

    // Build.
    {{L"/build"}, {U, true, Shown::Nothing, true}},
    {{L"/BUILD"}, {U, true, Shown::Nothing, true}},
    {{L"-build"}, {U, true, Shown::Nothing, true}},
    {{L"/create", L"/qfwinre", L"/md"}, {U, true, Shown::Nothing, true}},
    {{L"/build", L"/qfwinpe", L"/32"}, {U, true, Shown::Nothing, true}},
    {{L"/build", L"/32"}, {U, true, Shown::Nothing, true}},
    {{L"/build", L"/qfwinpe", L"/64", L"/lang:de"}, {U, true, Shown::Nothing, true}},
    {{L"/build", L"x"}, {U, false, Shown::BuildWithError, false}},
    {{L"/build:x"}, {U, false, Shown::BuildWithError, false}},
    {{L"/build", L"/md:yes"}, {U, false, Shown::BuildWithError, false}},
    {{L"/build", L"/md", L"/md"}, {U, false, Shown::BuildWithError, false}},
    {{L"/build", L"/build"}, {U, false, Shown::BuildWithError, false}},  // given twice
    {{L"/build", L"/force"}, {U, false, Shown::BuildWithError, false}},
    {{L"/build", L"/?"}, {U, true, Shown::Build, false}},
    {{L"/build", L"/cvw"}, {U, true, Shown::Nothing, true}},
    {{L"/build", L"/cvw:0", L"/um"}, {U, true, Shown::Nothing, true}, {{L"cvw", L"0"}}},
    {{L"/build", L"/cvw:1", L"/rebuild"}, {U, true, Shown::Nothing, true}, {{L"cvw", L"1"}}},
    {{L"/build", L"/cvw:2"}, {U, false, Shown::Nothing, false}},
    {{L"/build", L"/cvw", L"/qfwinpe:1"}, {U, false, Shown::Nothing, false}},
    {{L"/build", L"/cvw", L"/?"}, {U, true, Shown::BuildCvw, false}},
};

std::wstring Joined(const std::vector<std::wstring>& args) {
    std::wstring out;
    for (const auto& a : args) out += (out.empty() ? L"" : L" ") + a;
    return out;
}

TEST(CommandChecks, TableOfCommandLines) {
    for (const CheckCase& c : kCases) {
        CommandLine line = Parsed(c.args);
        Outcome got = Decide(line);
        std::wstring joined = Joined(c.args);
        SCOPED_TRACE(std::string(joined.begin(), joined.end()));
        EXPECT_EQ(got.path, c.expected.path);
        EXPECT_EQ(got.valid, c.expected.valid);
        EXPECT_EQ(got.usage, c.expected.usage);
        EXPECT_EQ(got.runs, c.expected.runs);
        for (const auto& [name, value] : c.values) {
            EXPECT_TRUE(line.IsPresent(name));
            EXPECT_EQ(line.Value(name), value);
        }
    }
}

// What the operations read after the checks: /reset re-declares its few
// options, so the Boot WIM options it does not accept read as absent.
TEST(CommandChecks, ResetLeavesOnlyItsOwnClaims) {
    CommandLine line = Parsed({L"/bootwim", L"/reset", L"/quiet"});
    Outcome got = Decide(line);
    ASSERT_TRUE(got.runs);
    EXPECT_TRUE(line.IsPresent(L"reset"));
    EXPECT_TRUE(line.IsPresent(L"quiet"));
    EXPECT_FALSE(line.IsPresent(L"remove"));
    EXPECT_FALSE(line.IsPresent(L"run"));
    EXPECT_EQ(line.Value(L"bootwim"), L"");
}

TEST(CommandChecks, BuildOptionsReadByTheBuild) {
    CommandLine line = Parsed({L"/create", L"/qfwinpe", L"/32", L"/md"});
    ASSERT_TRUE(Decide(line).runs);
    for (const wchar_t* n : {L"create", L"qfwinpe", L"32", L"md"}) EXPECT_TRUE(line.IsPresent(n)) << n;
    for (const wchar_t* n : {L"build", L"qfwinre", L"64", L"cvw", L"um"}) EXPECT_FALSE(line.IsPresent(n)) << n;
}

}  // namespace
