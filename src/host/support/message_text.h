// Text for a message on standard error: a name from the file system or the command line may hold
// any byte but NUL, and a control character in it (ESC, BEL, a line break) would be taken by the
// terminal as a command or split the message. Those are spelt out as \xNN, as the key script's
// messages spell them; every other byte is kept (a DOS path's backslashes among them).
#pragma once

#include <string>
#include <string_view>

namespace yomitas::host {

std::string messageText(std::string_view text);

}  // namespace yomitas::host
