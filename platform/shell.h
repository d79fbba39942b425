// Handing a web address to the desktop, in place of the device shell's
// "open" and its phone library. A text becomes an address only when it is
// one: the schemes http and https (any case) are taken whole, a text without
// a scheme gets "http://" in front, and any other scheme, a blank or a
// control character is refused, so that a text from map data can never name
// a local file, another program or an option of the opener. The opener is
// the fixed program "xdg-open" found on PATH, started with an argument
// vector (no shell) and reaped in the background. There is no phone on the
// host: dialling only writes a line to standard error. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The address to open for text: text itself when it starts with "http://" or
// "https://" in any case, "http://" + text when it has no scheme ("host:80"
// counts as a host and port, not a scheme); empty when refused (another
// scheme, a blank or control character anywhere, nothing after the scheme).
std::string WebAddressFor(std::string_view text);

// Starts the opener on WebAddressFor(text). False when the text is refused
// or the opener cannot be started; true says only that it was started.
bool ShellOpen(std::string_view text);

// Logs the number to standard error and answers false: no phone here.
bool MakePhoneCall(std::string_view number);

}  // namespace platform
