// The shortest text of a float or a double that reads back to the same value, in the form
// std::to_chars(first, last, value) gives it: the fewer characters of plain and exponent
// notation (plain on a tie), the digits nearest the value among the shortest that read back.
#pragma once

namespace helix16::platform {

// Writes the text at first; returns its end, or last (and nothing written) when it does not fit.
// std::to_chars where the standard library has it for floating point, ShortestCharsByPrintf
// where it does not.
char* ShortestChars(char* first, char* last, float value);
char* ShortestChars(char* first, char* last, double value);

// The same text worked out from snprintf's correctly rounded digits and strtof/strtod's correctly
// rounded readings.
char* ShortestCharsByPrintf(char* first, char* last, float value);
char* ShortestCharsByPrintf(char* first, char* last, double value);

}  // namespace helix16::platform
