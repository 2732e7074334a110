#pragma once
// Design-by-contract reporting: preconditions, postconditions, invariants and plain assertions of
// the library's own code.
//
// A failed check builds one violation object of the check's kind, which reports itself once
// through the host's assertion facility and is discarded; the code after the check runs on. These
// objects are never thrown. Checks are active only while the host's checking level
// (MACH__checking_level) is above 0; with checking off a check costs one integer comparison and its
// condition is not evaluated. What a function does after a failed check is its own documented
// behaviour, not this module's.
//
// Use the check macros below rather than building violations by hand:
//   DBC_REQUIRE(pContext != nullptr);
//   DBC_ASSERT(bodies.size() == 1, "Filter only supports single bodies");

#include "sys/Assert.h"

#include <string>

namespace DBC
{
// The common base of the four violation kinds: where the check is, what it tested and what it
// says about the failure. Never reported as such; its message is replaced by every kind.
class DBC
{
public:
  DBC(const std::string& file, int line, const std::string& condition,
      const std::string& description);
  virtual ~DBC() = default;

  // When the host's checking level is above 0, reports "<message>(<condition>): <description>"
  // through ERROR_assertion_failed with the check site's file and line. The text is passed as an
  // argument, never as the format, so a '%' in the condition is reported as written. Changes no
  // state and raises nothing; does nothing at checking level 0 or below.
  void Report() const;

  std::string GetFile() const { return m_file; }
  std::string GetDescription() const { return m_description; }
  std::string GetMessage() const { return m_message; }

protected:
  void SetMessage(const char* message) { m_message = message; }

private:
  std::string m_file;
  int         m_line;
  std::string m_condition;
  std::string m_description;
  std::string m_message;
};

// The four kinds. Constructing one reports it (see DBC::Report).
class Assertion : public DBC
{
public:
  Assertion(const std::string& file, int line, const std::string& condition,
            const std::string& description);
};

class PreconditionViolation : public DBC
{
public:
  PreconditionViolation(const std::string& file, int line, const std::string& condition,
                        const std::string& description);
};

class PostconditionViolation : public DBC
{
public:
  PostconditionViolation(const std::string& file, int line, const std::string& condition,
                         const std::string& description);
};

class InvariantViolation : public DBC
{
public:
  InvariantViolation(const std::string& file, int line, const std::string& condition,
                     const std::string& description);
};
} // namespace DBC

// One contract check of the given kind; the optional second argument is the description. The
// condition is evaluated only when the checking level is 1 or more.
#define DBC_CHECK_(Kind, condition, ...)                                                           \
  do                                                                                               \
  {                                                                                                \
    if (::MACH__checking_level >= 1 && !static_cast<bool>(condition))                              \
      ::DBC::Kind(__FILE__, __LINE__, #condition, std::string(__VA_ARGS__));                       \
  } while (false)

#define DBC_REQUIRE(condition, ...) DBC_CHECK_(PreconditionViolation, condition, __VA_ARGS__)
#define DBC_ENSURE(condition, ...) DBC_CHECK_(PostconditionViolation, condition, __VA_ARGS__)
#define DBC_INVARIANT(condition, ...) DBC_CHECK_(InvariantViolation, condition, __VA_ARGS__)
#define DBC_ASSERT(condition, ...) DBC_CHECK_(Assertion, condition, __VA_ARGS__)
