#pragma once

#include <string>

// The next property line of a vCard or vCalendar text (`length` bytes) from `*position`, unfolded:
// a quoted-printable value that ends in "=" goes on in the next line (the "=" and the line end
// taken out), and a line that begins with a blank or a tab goes on the line before it (the line end
// and that one blank taken out). The position is left on the line end of the last line taken, as
// MyGetLine leaves it. False, with nothing taken, at the end of the text.
bool SharpNextLine(const char* text, int length, int* position, std::string* line);
