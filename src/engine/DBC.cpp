/*
 * Turns a failed contract check into one report to the host's assertion facility. The base
 * constructor only stores the check site, the texts and a default message; the constructor of each
 * kind then sets its own message and calls Report, so building a violation is what reports it.
 */
#include "engine/DBC.h"

#include "sys/Assert.h"

namespace DBC
{
DBC::DBC(const std::string& file, int line, const std::string& condition,
         const std::string& description)
    : m_file(file), m_line(line), m_condition(condition), m_description(description),
      m_message("DesignByContract failed")
{
}

void DBC::Report() const
{
  if (::MACH__checking_level <= 0)
    return;
  // An Assertion on x > 0 described as "no depth" gives "Assertion failed(x > 0): no depth".
  const std::string text = m_message + "(" + m_condition + "): " + m_description;
  ERROR_assertion_failed(m_file.c_str(), m_line, "%s", text.c_str());
}

Assertion::Assertion(const std::string& file, int line, const std::string& condition,
                     const std::string& description)
    : DBC(file, line, condition, description)
{
  // The message has to be set before Report, which would otherwise print the base class's default
  // text.
  SetMessage("Assertion failed");
  Report();
}

PreconditionViolation::PreconditionViolation(const std::string& file, int line,
                                             const std::string& condition,
                                             const std::string& description)
    : DBC(file, line, condition, description)
{
  SetMessage("Precondition violation");
  Report();
}

PostconditionViolation::PostconditionViolation(const std::string& file, int line,
                                               const std::string& condition,
                                               const std::string& description)
    : DBC(file, line, condition, description)
{
  SetMessage("Postcondition violation");
  Report();
}

InvariantViolation::InvariantViolation(const std::string& file, int line,
                                       const std::string& condition, const std::string& description)
    : DBC(file, line, condition, description)
{
  SetMessage("Invariant violation");
  Report();
}
} // namespace DBC
