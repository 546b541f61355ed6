#include "app/UsageText.h"

#include <utility>
#include <vector>

#include "res/TextIds.h"

namespace qf {

RichText::RichText() : rtf_("{\\rtf1\\ansi\\pard{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}") {}

// Texts go in as they read; a backslash or brace in one (a path, say) must
// not start an RTF control word or group.
void RichText::Escaped(std::string_view text) {
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') rtf_ += '\\';
        rtf_ += c;
    }
}

RichText& RichText::End(int count) {
    for (int i = 0; i < count; ++i) rtf_ += "\\par ";
    return *this;
}

RichText& RichText::Text(std::string_view text, int ends) {
    Escaped(text);
    return End(ends);
}

RichText& RichText::Bold(std::string_view text, int ends) {
    rtf_ += "{\\b ";
    Escaped(text);
    rtf_ += "}";
    return End(ends);
}

RichText& RichText::Centred() {
    rtf_ += "\\qc ";
    return *this;
}

RichText& RichText::LeftAligned() {
    rtf_ += "\\ql ";
    return *this;
}

RichText& RichText::HangingIndent(int twips) {
    std::string n = std::to_string(twips);
    rtf_ += "\\fi-" + n + "\\li" + n + "\\tx" + n;
    return *this;
}

RichText& RichText::RedOn() {
    rtf_ += "{\\cf2 ";
    return *this;
}

RichText& RichText::RedOff() {
    rtf_ += "}";
    return *this;
}

RichText& RichText::OptionLine(std::string_view name, std::string_view text, int ends) {
    Bold(name);
    rtf_ += "\\tab ";
    return Text(text, ends);
}

RichText& RichText::ExampleLine(std::string_view example, std::string_view command, int ends) {
    Text(example);
    rtf_ += "\\tab ";
    return Text(command, ends);
}

RichText& RichText::TabLine(std::string_view text, int ends) {
    rtf_ += "\\tab ";
    return Text(text, ends);
}

std::string FormatNumbers(std::string_view format, std::initializer_list<int> numbers) {
    std::string out;
    const int* next = numbers.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'd' && next != numbers.end()) {
                out += std::to_string(*next++);
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

namespace {

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    // RTF numbers are signed 16-bit: units above 32767 are written negative.
    out += "\\u" + std::to_string(unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit)) + "?";
}

// Length of the UTF-8 sequence at text[i] and its code point; 0 when the
// bytes there are not a complete, shortest-form sequence.
size_t DecodeUtf8(std::string_view text, size_t i, unsigned& point) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned lead = byte(i);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (lead > 0xF4) length = 0;
    if (length == 0 || i + length > text.size()) return 0;
    point = lead & (0xFFu >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    static const unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string EscapeNonAscii(std::string_view rtf) {
    std::string out;
    out.reserve(rtf.size());
    for (size_t i = 0; i < rtf.size();) {
        if (static_cast<unsigned char>(rtf[i]) < 0x80) {
            out += rtf[i++];
            continue;
        }
        unsigned point = 0;
        size_t length = DecodeUtf8(rtf, i, point);
        if (length == 0) {
            AppendUnicodeEscape(out, 0xFFFD);
            ++i;
            continue;
        }
        if (point > 0xFFFF) {
            point -= 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (point >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (point & 0x3FF));
        } else {
            AppendUnicodeEscape(out, point);
        }
        i += length;
    }
    return out;
}

namespace {

// Minimum versions for the CVW modes: Builder, QFLauncher, and Corvane's
// major and third number.
constexpr int kMinBuilder[] = {1, 28};
constexpr int kMinLauncher[] = {1, 27};
constexpr int kMinCorvane[] = {3, 50};

// A synopsis line: options bold, the words and brackets between them plain.
struct Piece {
    bool bold;
    std::string text;
};

class UsageWriter {
public:
    explicit UsageWriter(const UsageTextSource& texts) : texts_(texts) {}

    std::string T(int number) const { return texts_(number); }

    void Heading(int title, int underline) {
        rtf_.Centred().Bold(T(title), 1).Text(std::string(static_cast<size_t>(underline), '='), 2).LeftAligned();
    }

    void ErrorLine() {
        rtf_.LeftAligned().RedOn().Bold(T(IDS_USAGE_ERR_UNKNOWN_PARAMETERS)).RedOff().End(2);
    }

    void Synopsis(const std::vector<Piece>& pieces, int ends) {
        for (const Piece& p : pieces) {
            if (p.bold) rtf_.Bold(p.text);
            else rtf_.Text(p.text);
        }
        rtf_.End(ends);
    }

    void Example(int command, int text) {
        rtf_.ExampleLine(T(IDS_USAGE_EXAMPLE), T(command), 2).TabLine(T(text), 2);
    }

    void General(bool withError);
    void BootWim(bool withError);
    void BootWimCvw();
    void Build(bool withError);
    void BuildCvw();

    std::string Result() const { return rtf_.Rtf(); }

private:
    const UsageTextSource& texts_;
    RichText rtf_;
};

void UsageWriter::General(bool withError) {
    Heading(IDS_USAGE_GENERAL_TITLE, 37);
    rtf_.HangingIndent(1200)
        .OptionLine("/bootwim", T(IDS_USAGE_GENERAL_BOOTWIM), 1)
        .OptionLine("/build", T(IDS_USAGE_GENERAL_BUILD), 2);
    if (withError) {
        rtf_.Text(T(IDS_ERR_INVALID_COMMAND_LINE), 2).Text(T(IDS_USAGE_GENERAL_RUN_HELP), 1);
    } else {
        rtf_.Text(T(IDS_USAGE_GENERAL_DETAIL_HINT), 1).Text(T(IDS_USAGE_GENERAL_DETAIL_EXAMPLE), 1);
    }
}

void UsageWriter::BootWim(bool withError) {
    if (withError) ErrorLine();
    Heading(IDS_USAGE_BOOTWIM_TITLE, 27);
    std::string wimPath = T(IDS_USAGE_SYN_WIM_PATH), scriptFile = T(IDS_USAGE_SYN_SCRIPT_FILE),
                delay = T(IDS_USAGE_SYN_DELAY);
    Synopsis({{true, "/bootwim"}, {false, wimPath}, {true, "/run"}, {false, scriptFile}, {true, "/noboot"},
              {false, "] ["}, {true, "/quiet"}, {false, "] ["}, {true, "/force"}, {false, delay}, {true, "/idt"},
              {false, "] ["}, {true, "/mdl"}, {false, "]"}},
             1);
    Synopsis({{true, "/bootwim /reset"}, {false, " ["}, {true, "/quiet"}, {false, "]"}}, 1);
    Synopsis({{true, "/bootwim /remove"}, {false, " ["}, {true, "/quiet"}, {false, "]"}}, 2);
    rtf_.Text(T(IDS_USAGE_BOOTWIM_DESCRIPTION), 2).HangingIndent(900);

    rtf_.OptionLine("run", T(IDS_USAGE_BOOTWIM_RUN), 0).Text(" ").Text(T(IDS_USAGE_BOOTWIM_RUN_LOCATION), 2);
    rtf_.TabLine(T(IDS_USAGE_BOOTWIM_RUN_INTERNAL), 1).TabLine(T(IDS_USAGE_EXAMPLE)).Text(
        T(IDS_USAGE_BOOTWIM_RUN_EXAMPLE), 2);
    rtf_.TabLine(T(IDS_USAGE_BOOTWIM_RUN_LAUNCHER)).Text(" ").Text(T(IDS_USAGE_LAUNCHER_DEFAULT), 2);

    rtf_.OptionLine("noboot", T(IDS_USAGE_BOOTWIM_NOBOOT), 2)
        .OptionLine("quiet", T(IDS_USAGE_BOOTWIM_QUIET), 2)
        .OptionLine("force", T(IDS_USAGE_BOOTWIM_FORCE), 2)
        .OptionLine("idt", T(IDS_USAGE_BOOTWIM_IDT), 2)
        .OptionLine("mdl", T(IDS_USAGE_BOOTWIM_MDL), 2);
    rtf_.TabLine(T(IDS_USAGE_BOOTWIM_MDL_LAUNCHER)).Text(" ").Text(T(IDS_USAGE_LAUNCHER_DEFAULT), 2);

    rtf_.OptionLine("reset", T(IDS_USAGE_BOOTWIM_RESET), 2).OptionLine("remove", T(IDS_USAGE_BOOTWIM_REMOVE), 2);
    Example(IDS_USAGE_BOOTWIM_EXAMPLE1_COMMAND, IDS_USAGE_BOOTWIM_EXAMPLE1_TEXT);
    Example(IDS_USAGE_BOOTWIM_EXAMPLE2_COMMAND, IDS_USAGE_BOOTWIM_EXAMPLE2_TEXT);
    rtf_.Text(T(IDS_USAGE_MORE_DETAILS), 2);
}

void UsageWriter::BootWimCvw() {
    Heading(IDS_USAGE_BOOTWIM_CVW_TITLE, 38);
    std::string scriptFile = T(IDS_USAGE_SYN_SCRIPT_FILE), delay = T(IDS_USAGE_SYN_DELAY);
    for (const char* command : {"/bootwim /cvw", "/bootwim /cvw:1"}) {
        Synopsis({{true, command}, {false, " ["}, {true, "/run"}, {false, scriptFile}, {true, "/force"},
                  {false, delay}, {true, "/rebuild"}, {false, "]"}},
                 1);
    }
    Synopsis({{true, "/bootwim /reset"}, {false, " ["}, {true, "/cvw"}, {false, "]"}}, 1);
    Synopsis({{true, "/bootwim /remove"}, {false, " ["}, {true, "/cvw"}, {false, "]"}}, 2);
    rtf_.Text(T(IDS_USAGE_BOOTWIM_CVW_DESCRIPTION))
        .Text(" ")
        .Text(FormatNumbers(T(IDS_USAGE_FMT_MIN_BUILDER), {kMinBuilder[0], kMinBuilder[1]}))
        .Text(FormatNumbers(T(IDS_USAGE_FMT_MIN_LAUNCHER), {kMinLauncher[0], kMinLauncher[1]}))
        .Text(FormatNumbers(T(IDS_USAGE_FMT_MIN_CVW), {kMinCorvane[0], kMinCorvane[1]}))
        .Text(T(IDS_USAGE_MIN_WINDOWS), 2)
        .HangingIndent(900);
    rtf_.OptionLine("cvw", T(IDS_USAGE_BOOTWIM_CVW_CVW), 2)
        .OptionLine("cvw:1", T(IDS_USAGE_BOOTWIM_CVW_CVW1), 2)
        .OptionLine("run", T(IDS_USAGE_BOOTWIM_RUN), 2)
        .OptionLine("force", T(IDS_USAGE_BOOTWIM_CVW_FORCE), 2)
        .OptionLine("rebuild", T(IDS_USAGE_REBUILD), 2)
        .OptionLine("reset", T(IDS_USAGE_BOOTWIM_RESET), 0)
        .Text(" ")
        .Text(T(IDS_USAGE_BOOTWIM_CVW_CENTRE), 2)
        .OptionLine("remove", T(IDS_USAGE_BOOTWIM_REMOVE), 0)
        .Text(" ")
        .Text(T(IDS_USAGE_BOOTWIM_CVW_CENTRE), 2);
    Example(IDS_USAGE_BOOTWIM_CVW_EXAMPLE1_COMMAND, IDS_USAGE_BOOTWIM_CVW_EXAMPLE1_TEXT);
    Example(IDS_USAGE_BOOTWIM_CVW_EXAMPLE2_COMMAND, IDS_USAGE_BOOTWIM_CVW_EXAMPLE2_TEXT);
}

void UsageWriter::Build(bool withError) {
    if (withError) ErrorLine();
    Heading(IDS_USAGE_BUILD_TITLE, 27);
    Synopsis({{true, "/build"}, {false, " ["}, {true, "/qfwinre"}, {false, "] ["}, {true, "/md"}, {false, "]"}}, 1);
    Synopsis({{true, "/build"}, {true, " /qfwinpe"}, {false, " ["}, {true, "/32"}, {false, "] ["}, {true, "/64"},
              {false, "] ["}, {true, "/md"}, {false, "]"}},
             1);
    rtf_.Text(T(IDS_USAGE_BUILD_DESCRIPTION), 2).HangingIndent(900);
    rtf_.OptionLine("qfwinre", T(IDS_USAGE_BUILD_QFWINRE), 2)
        .OptionLine("qfwinpe", T(IDS_USAGE_BUILD_QFWINPE), 2)
        .OptionLine("32", T(IDS_USAGE_BUILD_32), 2)
        .OptionLine("64", T(IDS_USAGE_BUILD_64), 2)
        .OptionLine("md", T(IDS_USAGE_BUILD_MD), 2);
    Example(IDS_USAGE_BUILD_EXAMPLE1_COMMAND, IDS_USAGE_BUILD_EXAMPLE1_TEXT);
    Example(IDS_USAGE_BUILD_EXAMPLE2_COMMAND, IDS_USAGE_BUILD_EXAMPLE2_TEXT);
    rtf_.Text(T(IDS_USAGE_MORE_DETAILS), 2);
}

void UsageWriter::BuildCvw() {
    Heading(IDS_USAGE_BUILD_CVW_TITLE, 35);
    Synopsis({{true, "/build /cvw"}, {false, " ["}, {true, "/rebuild"}, {false, "]"}}, 1);
    Synopsis({{true, "/build /cvw:1"}, {false, " ["}, {true, "/rebuild"}, {false, "]"}}, 1);
    rtf_.Text(T(IDS_USAGE_BUILD_CVW_DESCRIPTION), 2).HangingIndent(900);
    rtf_.OptionLine("cvw", T(IDS_USAGE_BUILD_CVW_CVW), 2)
        .OptionLine("cvw:1", T(IDS_USAGE_BUILD_CVW_CVW1), 2)
        .OptionLine("rebuild", T(IDS_USAGE_REBUILD), 2);
    Example(IDS_USAGE_BUILD_CVW_EXAMPLE1_COMMAND, IDS_USAGE_BUILD_CVW_EXAMPLE1_TEXT);
    Example(IDS_USAGE_BUILD_CVW_EXAMPLE2_COMMAND, IDS_USAGE_BUILD_CVW_EXAMPLE2_TEXT);
}

}  // namespace

std::string BuildUsageText(UsageVariant variant, bool withError, const UsageTextSource& texts) {
    UsageWriter writer(texts);
    switch (variant) {
        case UsageVariant::General: writer.General(withError); break;
        case UsageVariant::BootWim: writer.BootWim(withError); break;
        case UsageVariant::BootWimCvw: writer.BootWimCvw(); break;
        case UsageVariant::Build: writer.Build(withError); break;
        case UsageVariant::BuildCvw: writer.BuildCvw(); break;
    }
    return writer.Result();
}

}  // namespace qf
