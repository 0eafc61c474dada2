// Texts as DICOM's value representations hold them: UTF-8 throughout (the files then say
// ISO_IR 192), each value within its representation's length counted in bytes (stricter than the
// standard's characters, and what dciodvfy checks), cut only where a character begins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yomitas::exporting {

bool isAscii(std::string_view text);

// A code string (CS) of one value, as a Modality is: 1 to 16 capital letters, digits, blanks or
// '_'. The command line and the DICOM writer both hold a modality to it.
bool isCodeString(std::string_view text);

// text cut to at most limit characters (UTF-8 sequences), backslashes (DICOM's value separator)
// written as '/' and control characters as blanks: for values made from file and folder names.
std::string dicomValue(std::string_view text, std::size_t limit);

// The number of characters (UTF-8 sequences) in text.
std::size_t characterCount(std::string_view text);

// text with each value (between '\' separators, when multi_valued) cut to at most limit bytes
// where a character begins.
std::string valuesWithin(std::string_view text, std::size_t limit_bytes, bool multi_valued);

// The shortest decimal for value that reads back as it, in at most 16 characters (DS).
std::string decimalString(double value);

}  // namespace yomitas::exporting
