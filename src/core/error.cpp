#include "vexlan256/error.hpp"

namespace vexlan256 {

Error::Error(std::int32_t n, Text d, Text s)
    : number(n), description(std::move(d)), source(std::move(s)) {
  what_ = std::to_string(number) + ": " + ToUtf8(description);
}

Text StandardDescription(std::int32_t number) {
  switch (number) {
    case 5:
      return u"Invalid procedure call or argument";
    case 6:
      return u"Overflow";
    case 7:
      return u"Out of memory";
    case 9:
      return u"Subscript out of range";
    case 11:
      return u"Division by zero";
    case 13:
      return u"Type mismatch";
    case 52:
      return u"Bad file name or number";
    case 53:
      return u"File not found";
    case 75:
      return u"Path/File access error";
    case 76:
      return u"Path not found";
    case 91:
      return u"Object variable or With block variable not set";
    case 94:
      return u"Invalid use of Null";
    case 424:
      return u"Object required";
    case 429:
      return u"ActiveX component can't create object";
    case 438:
      return u"Object doesn't support this property or method";
    case 445:
      return u"Object doesn't support this action";
    case 448:
      return u"Named argument not found";
    case 449:
      return u"Argument not optional";
    case 450:
      return u"Wrong number of arguments or invalid property assignment";
    case err::WrongThread:
      return u"The application called an interface that was marshalled for a different thread.";
    default:
      return u"Application-defined or object-defined error";
  }
}

void Raise(std::int32_t number) { throw Error(number, StandardDescription(number)); }

void Raise(std::int32_t number, Text description, Text source) {
  throw Error(number, std::move(description), std::move(source));
}

Text NumberForm(const Error& e) { return ToText(e.number) + u": " + e.description; }

Text NamedNumberForm(TextView name, const Error& e) { return Text(name) + u":- " + NumberForm(e); }

Text StepForm(const Error& e, int step, int steps) {
  return u"Description: " + e.description + u"<br>Source: " + e.source + u"<br>Step: " +
         ToText(step) + u" of " + ToText(steps);
}

}  // namespace vexlan256
