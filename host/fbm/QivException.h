#pragma once
// The failure that the engine library raises: a bad value, a name of no class, a damaged
// knowledge file or JSON text. The message says what was wrong and, for text input, where (file,
// line or character position). Callers that face the user show getMessage() as it stands.

#include <exception>
#include <string>

class QivException : public std::exception
{
public:
  explicit QivException(std::string message) : m_message(std::move(message)) {}
  const std::string& getMessage() const { return m_message; }
  const char*        what() const noexcept override { return m_message.c_str(); }

private:
  std::string m_message;
};
