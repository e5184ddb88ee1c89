/*
 * Turns UTF-16 command-line arguments into UTF-8 strings, one result for each argument after the
 * first, so positions are kept. A text is walked unit by unit: a surrogate pair is joined into one
 * code point, which is then written as one to four bytes.
 */
#include "host/CommandLine.h"

namespace host {

namespace {
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
    std::string utf8;
    // A single unit gives at most three bytes and a pair gives four for its two units, so the
    // result never outgrows this.
    utf8.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (isHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1])) return {};
            // Each half carries ten bits: 0xD83D 0xDE00 gives (0x3D << 10) | 0x200 = 0xF600, and
            // adding 0x10000 makes 0x1F600.
            code = 0x10000 + ((static_cast<char32_t>(text[i] - 0xD800) << 10) |
                              static_cast<char32_t>(text[i + 1] - 0xDC00));
            // Steps over the low half, which the next round would otherwise reject as unpaired.
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return {};
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // For example, 0x20AC becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::vector<std::string> entryArgumentsFromUtf16(int argc, const char16_t* const* argv) {
    std::vector<std::string> arguments;
    if (!argv) return arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i] ? utf16ToUtf8(argv[i]) : std::string());
    return arguments;
}

}  // namespace host
