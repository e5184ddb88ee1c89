#pragma once
// The command line as the application's entry receives it. Qt-free, so the Windows layer can use
// it on the UTF-16 arguments it reads from the system.

#include <string>
#include <string_view>
#include <vector>

namespace host {

// UTF-16 to UTF-8. Text that is not valid UTF-16 (an unpaired surrogate) gives an empty text,
// as does an empty one.
std::string utf16ToUtf8(std::u16string_view text);

// The arguments after the program name, each converted to UTF-8 (a null argument gives an empty
// text). argv[0] is the program name and is never passed on.
std::vector<std::string> entryArgumentsFromUtf16(int argc, const char16_t* const* argv);

}  // namespace host
