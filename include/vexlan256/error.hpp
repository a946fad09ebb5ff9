// The library's failure: a raised error with number, description and source.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "vexlan256/text.hpp"

namespace vexlan256 {

class Error : public std::exception {
 public:
  Error(std::int32_t number, Text description, Text source = u"vexlan256");

  std::int32_t number;
  Text description;
  Text source;

  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

// The host language's runtime error numbers that the library raises itself.
namespace err {
inline constexpr std::int32_t InvalidArgument = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t UnknownMember = 438;
inline constexpr std::int32_t NotSupported = 445;
inline constexpr std::int32_t WrongArgumentCount = 450;
// RPC_E_WRONG_THREAD: an object called from a thread other than its creator's.
inline constexpr std::int32_t WrongThread = static_cast<std::int32_t>(0x8001010E);
// The library's own failures that have no runtime number (settings, files, engine).
inline constexpr std::int32_t Library = static_cast<std::int32_t>(0x80040200);
}  // namespace err

// Raises the runtime error `number` with its standard description.
[[noreturn]] void Raise(std::int32_t number);
[[noreturn]] void Raise(std::int32_t number, Text description, Text source = u"vexlan256");

// The standard description of a runtime error number ("Type mismatch" for 13).
Text StandardDescription(std::int32_t number);

// Failure texts written into LastError by trapped members.
Text NumberForm(const Error& e);                      // "13: Type mismatch"
Text NamedNumberForm(TextView name, const Error& e);  // "Name:- 13: Type mismatch"
Text StepForm(const Error& e, int step, int steps);   // "Description: ...<br>Source: ..."

}  // namespace vexlan256
