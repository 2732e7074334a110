// Query texts are built from library references and rule conditions: any text must parse or be
// refused with the query-syntax error, and a text that parses must evaluate on a small library.
#include "cam/CamErrors.h"
#include "cam/LibraryDatabase.h"
#include "sys/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
Vorn::DBC& library()
{
  static std::unique_ptr<Vorn::DBC> db = Vorn::DBC::LoadFromText(
      R"xml(<Library kind="tool" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="T"><Attribute name="libref" type="s"/><Attribute name="Dia" type="d"/>
    <Attribute name="Name" type="s"/>
    <Record libref="a" Dia="10" Name="x]y"/><Record libref="b" Dia="2.5"/><Record libref="c"/>
  </Class></Library>)xml",
      "fuzz_query.xml");
  return *db;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  try
  {
    Vorn::QRY query{Vorn::UString(text)};
    const int n = library().Execute(query, library().AskRootClasses().front())->AskNumRecords();
    if (n < 0 || n > 3)
      std::abort();
    // Quoting any text keeps it one operand: the comparison parses and selects at most the
    // records whose name is exactly that text.
    Vorn::QRY quoted(
        Vorn::UString("[DB(Name)] == " + Vorn::QRY_quote_operand(Vorn::UString(text)).str()));
    if (!text.empty() &&
        library().Execute(quoted, library().AskRootClasses().front())->AskNumRecords() > 1)
      std::abort();
  }
  catch (const Vorn::Error::Exception& e)
  {
    if (e.code() != Vorn::CamHost::kErrorQuerySyntax)
      std::abort();
  }
  return 0;
}
