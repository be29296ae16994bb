// A whole number of the command line, as several pellahost commands read it. Apart from the
// rest of the host's helpers so that its fuzz target takes it alone.
#pragma once

#include <cstdint>
#include <string>

namespace pella::host {

// A whole number written in decimal ("010" is ten) or, after "0x", in hexadecimal, with an
// optional sign and nothing around it (blanks are refused, leading or trailing alike), that lies
// within [low, high]. False for anything else, a magnitude above 2^62 among it.
bool ParseWholeNumber(const std::string& text, std::int64_t low, std::int64_t high,
                      std::int64_t* value);

}  // namespace pella::host
