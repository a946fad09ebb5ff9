// Automation scripts: JSON Lines operations that create objects by name, call their
// members and print what came back, one JSON line per operation.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "vexlan256/object.hpp"

namespace vexlan256::run {

class Runner {
 public:
  explicit Runner(std::ostream& out);
  ~Runner();

  // Runs one line of a script (numbered from 1); prints its one result line, or
  // nothing for a blank line or a comment. False when the line was not understood.
  bool Line(std::string_view line, int number);

  // Runs a whole script; the exit status (0, or 2 when a line was not understood).
  int Script(std::istream& in);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexlan256::run
