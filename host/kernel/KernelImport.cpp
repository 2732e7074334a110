#include "kernel/KernelImport.h"

#include "kernel/BrepTextCheck.h"
#include "kernel/Registry.h"
#include "kernel/qb.h"
#include "sys/Cfi.h"
#include "sys/Log.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IFSelect_WorkLibrary.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Protocol.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <StepBasic_NamedUnit.hxx>
#include <StepGeom_Curve.hxx>
#include <StepGeom_GeometricRepresentationItem.hxx>
#include <StepGeom_Pcurve.hxx>
#include <StepRepr_DefinitionalRepresentation.hxx>
#include <StepRepr_MappedItem.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <StepShape_Face.hxx>
#include <StepShape_ShapeDimensionRepresentation.hxx>
#include <StepShape_ShapeRepresentation.hxx>
#include <StepShape_TopologicalRepresentationItem.hxx>
#include <TColStd_SequenceOfAsciiString.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopoDS.hxx>
#include <TransferBRep.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace Vorn::Kernel
{
namespace
{
std::string extensionOf(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Open CASCADE's readers report through its default messenger, which prints to the terminal in
// colour. The host keeps them in its system log instead; the first failure a read reports is kept
// so that a failed import can say why.
class HostLogPrinter : public Message_Printer
{
public:
  HostLogPrinter() { myTraceLevel = Message_Info; }
  void        Forget() const { m_firstFailure.clear(); }
  std::string FirstFailure() const { return m_firstFailure; }

protected:
  void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override
  {
    std::string line = text.ToCString();
    // The reader frames its failures in asterisks; the log and the error text do without.
    const std::size_t first = line.find_first_not_of("* \t\n");
    const std::size_t last  = line.find_last_not_of("* \t\n");
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    if (line.empty())
      return;
    ERROR_lprintf("Open CASCADE: %s\n", line.c_str());
    if (gravity >= Message_Fail && m_firstFailure.empty())
      m_firstFailure = line;
  }

private:
  mutable std::string m_firstFailure;
};

const HostLogPrinter& hostLogPrinter()
{
  static const Handle(HostLogPrinter) printer = []
  {
    Handle(HostLogPrinter) made                = new HostLogPrinter();
    const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
    messenger->ChangePrinters().Clear();
    messenger->AddPrinter(made);
    return made;
  }();
  printer->Forget();
  return *printer;
}

std::string because(const HostLogPrinter& printer, const char* fallback)
{
  const std::string reason = printer.FirstFailure();
  return " (" + (reason.empty() ? std::string(fallback) : reason) + ")";
}

// The whole file, for a check before Open CASCADE reads it. The check reads the file first, so
// what is no regular file or larger than a model the kernel could hold is refused before
// anything is read of it.
std::string readFile(const std::string& path)
{
  constexpr std::uintmax_t kMaxBytes = std::uintmax_t(512) << 20;
  std::string              text, reason;
  switch (CFI_read_whole_file(path.c_str(), kMaxBytes, "an imported model", text, reason))
  {
  case 0:
    break;
  case CFI_ERR_NOT_FOUND:
    Fail(QB_ERROR_bad_text, "cannot be opened: " + path);
  default:
    Fail(QB_ERROR_bad_text, "not a readable model file: " + path + " (" + reason + ")");
  }
  return text;
}

// The references between the entity instances of a STEP file's data section: instance number to
// the instance numbers its parameters name. Strings and comments are skipped. The section must hold
// instances only ("#n = ...;" up to its ENDSEC), and nothing before it may: Open CASCADE's reader
// loads anything else into its model as an empty entity and crashes on it.
std::unordered_map<long long, std::vector<long long>> stepReferences(const std::string& text,
                                                                     const std::string& path)
{
  std::unordered_map<long long, std::vector<long long>> refs;
  const std::size_t                                     size = text.size();
  std::size_t                                           i    = text.find("DATA;");
  if (i == std::string::npos)
    return refs;
  // The header holds the file's description only; an entity instance there is loaded as one of
  // the model's and crashes the reader as well.
  for (std::size_t at = 0; at < i; ++at)
    if (text[at] == '\'')
      for (++at; at < i && !(text[at] == '\'' && !(at + 1 < i && text[at + 1] == '\'' && ++at));)
        ++at;
    else if (text[at] == '#' && at + 1 < i &&
             std::isdigit(static_cast<unsigned char>(text[at + 1])))
      Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path +
                                  " (an entity instance before the data section, at byte " +
                                  std::to_string(at) + ")");
  i += 5;
  auto number = [&](std::size_t& at)
  {
    long long value = 0;
    while (at < size && std::isdigit(static_cast<unsigned char>(text[at])) && value < (1LL << 50))
      value = value * 10 + (text[at++] - '0');
    return value;
  };
  auto skipComment = [&](std::size_t& at)
  {
    const std::size_t end = text.find("*/", at + 2);
    at                    = end == std::string::npos ? size : end + 2;
  };
  auto refuse = [&](std::size_t at)
  {
    Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path +
                                " (the data section holds other than entity instances at byte " +
                                std::to_string(at) + ")");
  };
  std::vector<long long>* current       = nullptr; // the instance being read
  long long               currentNumber = 0;
  while (i < size)
  {
    const char c = text[i];
    if (!current)
    {
      // Between instances: blanks, comments, the next instance or the end of the section.
      if (std::isspace(static_cast<unsigned char>(c)))
        ++i;
      else if (c == '/' && i + 1 < size && text[i + 1] == '*')
        skipComment(i);
      else if (text.compare(i, 7, "ENDSEC;") == 0)
        break;
      else if (c != '#')
        refuse(i);
      else
      {
        std::size_t at = i + 1;
        if (at >= size || !std::isdigit(static_cast<unsigned char>(text[at])))
          refuse(i);
        const long long n = number(at);
        while (at < size && std::isspace(static_cast<unsigned char>(text[at])))
          ++at;
        if (at >= size || text[at] != '=')
          refuse(i);
        current       = &refs[n];
        currentNumber = n;
        i             = at + 1;
      }
    }
    else if (c == '\'')
    {
      // A string; '' inside stands for one quote.
      for (++i; i < size; ++i)
        if (text[i] == '\'' && !(i + 1 < size && text[i + 1] == '\'' && ++i))
          break;
      ++i;
    }
    else if (c == '/' && i + 1 < size && text[i + 1] == '*')
      skipComment(i);
    else if (c == '#')
    {
      ++i;
      current->push_back(number(i));
    }
    else if (c == '"')
    {
      // A binary, whose hexadecimal digits are no number.
      const std::size_t end = text.find('"', i + 1);
      i                     = end == std::string::npos ? size : end + 1;
    }
    else if (std::isdigit(static_cast<unsigned char>(c)) &&
             !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))
    {
      // A number past the range of a double reads as infinity, and the reader's healing of the
      // geometry that holds it never ends: refused here, before it is read.
      const std::size_t start = i;
      while (i < size &&
             (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
              text[i] == 'E' || text[i] == 'e' ||
              ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'E' || text[i - 1] == 'e'))))
        ++i;
      const std::string token = text.substr(start, i - start);
      if (token.find_first_of(".Ee") != std::string::npos &&
          !std::isfinite(std::strtod(token.c_str(), nullptr)))
        Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (entity #" +
                                    std::to_string(currentNumber) +
                                    " holds a number out of range (" + token + "))");
    }
    else if (c == ';')
    {
      current = nullptr;
      ++i;
    }
    else
      ++i;
  }
  return refs;
}

// Open CASCADE's STEP reader follows references between instances recursively as soon as it has
// read the file (an oriented edge whose edge is itself), until the stack runs out, and it binds a
// reference to an instance the file lacks so that it can lead back the same way. A file whose
// instances refer back to themselves through their references, or to instances it does not hold,
// is refused before it is read.
void refuseReferenceLoops(const std::string& path)
{
  const std::unordered_map<long long, std::vector<long long>> refs =
      stepReferences(readFile(path), path);
  std::unordered_map<long long, char> state; // 1 being walked, 2 done
  struct Step
  {
    long long                     instance;
    const std::vector<long long>* next;
    std::size_t                   at = 0;
  };
  std::vector<Step> walk;
  for (const auto& [root, rootRefs] : refs)
  {
    if (state[root] != 0)
      continue;
    state[root] = 1;
    walk.push_back({root, &rootRefs});
    while (!walk.empty())
    {
      Step& top = walk.back();
      if (top.at == top.next->size())
      {
        state[top.instance] = 2;
        walk.pop_back();
        continue;
      }
      const long long m     = (*top.next)[top.at++];
      const auto      found = refs.find(m);
      if (found == refs.end())
        Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (entity #" +
                                    std::to_string(top.instance) + " refers to #" +
                                    std::to_string(m) + ", which the file does not hold)");
      char& seen = state[m];
      if (seen == 1)
        Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (entity #" +
                                    std::to_string(m) + " refers back to itself)");
      if (seen == 0)
      {
        seen = 1;
        walk.push_back({m, &found->second});
      }
    }
  }
}

// Reads the STEP file into the session as the reader's ReadFile does, but looks at the model
// before the session checks it: Open CASCADE's own checks recurse along references, and a loop of
// references (an entity that its reading left naming itself) runs them out of stack. A model in
// which an entity reaches itself is refused before the session sees it.
IFSelect_ReturnStatus readStepModel(STEPControl_Reader& reader, const std::string& path)
{
  const Handle(XSControl_WorkSession)& session = reader.WS();
  if (session->WorkLibrary().IsNull() || session->Protocol().IsNull())
    return IFSelect_RetVoid;
  Handle(Interface_InterfaceModel) model;
  const int status = session->WorkLibrary()->ReadFile(path.c_str(), model, session->Protocol());
  if (status != 0)
    return status < 0 ? IFSelect_RetError : IFSelect_RetFail;
  if (model.IsNull())
    return IFSelect_RetVoid;
  const Interface_Graph graph(model, session->Protocol());
  const int             count = model->NbEntities();
  std::vector<char>     state(static_cast<std::size_t>(count) + 1, 0); // 1 being walked, 2 done
  struct Step
  {
    int              entity;
    std::vector<int> next;
    std::size_t      at = 0;
  };
  std::vector<Step> walk;
  auto              enter = [&](int n)
  {
    state[static_cast<std::size_t>(n)] = 1;
    Step step{n, {}};
    for (Interface_EntityIterator it = graph.Shareds(model->Value(n)); it.More(); it.Next())
      if (const int m = model->Number(it.Value()); m > 0 && m <= count)
        step.next.push_back(m);
    walk.push_back(std::move(step));
  };
  for (int root = 1; root <= count; ++root)
  {
    if (state[static_cast<std::size_t>(root)] != 0)
      continue;
    enter(root);
    while (!walk.empty())
    {
      Step& top = walk.back();
      if (top.at == top.next.size())
      {
        state[static_cast<std::size_t>(top.entity)] = 2;
        walk.pop_back();
        continue;
      }
      const int m = top.next[top.at++];
      if (state[static_cast<std::size_t>(m)] == 1)
        Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (entity " +
                                    model->StringLabel(model->Value(m))->ToCString() +
                                    " refers back to itself)");
      if (state[static_cast<std::size_t>(m)] == 0)
        enter(m);
    }
  }
  session->SetModel(model);
  session->SetLoadedFile(path.c_str());
  session->InitTransferReader(4);
  return IFSelect_RetDone;
}

// Open CASCADE's STEP reader keeps an entity whose parameters it could not read (a reference to
// an entity of the wrong type or to none) with the parameter left empty, and its transfer of the
// shape then follows the empty reference and crashes; it also follows loops of references (an
// oriented edge of itself) until the stack runs out. Entities that no shape representation
// reaches (presentation and PMI of other systems, which real files do get wrong) are not
// transferred and may fail; a file in which a shape representation reaches a failed entity or a
// loop is refused before the transfer, naming the entity. The walk follows what the transfer
// follows: of a representation its context and the items that are geometry, topology or mapped
// items (semantic PMI puts values and sets of them among the items, which the transfer passes
// over), and no dimension representation at all (the values of PMI dimensions, never a shape).
// A unit whose dimensions the file leaves to be derived from its conversion factor
// ("NAMED_UNIT(*)", the newer editions' inch) fails the reader's check of that parameter only;
// the transfer reads the factor and never the dimensions. The checks are the complete ones: the
// reader reports some damage (an instance run into the next, which leaves a pcurve without its
// curve) only as a syntax failure of the whole file, which refuses it too.
void refuseFailedShapeEntities(STEPControl_Reader& reader, const std::string& path)
{
  const Handle(XSControl_WorkSession)& session = reader.WS();
  const Handle(Interface_InterfaceModel) model = session->Model();
  if (model.IsNull())
    return;
  const Interface_CheckIterator checks = session->ModelCheckList(Standard_True);
  const int                     count  = model->NbEntities();
  std::vector<std::string>      failure(static_cast<std::size_t>(count) + 1);
  for (checks.Start(); checks.More(); checks.Next())
  {
    const Handle(Interface_Check)& check = checks.Value();
    if (check.IsNull() || !check->HasFailed())
      continue;
    if (checks.Number() <= 0 || checks.Number() > count)
      Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (" + check->CFail(1) + ")");
    if (model->Value(checks.Number())->IsKind(STANDARD_TYPE(StepBasic_NamedUnit)))
    {
      bool dimensionsOnly = true;
      for (int f = 1; f <= check->NbFails(); ++f)
        dimensionsOnly = dimensionsOnly &&
                         std::string(check->CFail(f)).find("(dimensions)") != std::string::npos;
      if (dimensionsOnly)
        continue;
    }
    failure[static_cast<std::size_t>(checks.Number())] = check->CFail(1);
  }
  // Walk what the shape representations reach, depth first: a failed entity or a reference
  // back to an entity still being walked (a loop, on which the transfer recurses until the
  // stack runs out) refuses the file.
  const Interface_Graph& graph = session->Graph();
  auto label = [&](int n) { return std::string(model->StringLabel(model->Value(n))->ToCString()); };
  auto refuse = [&](int n, const std::string& why)
  {
    Fail(QB_ERROR_bad_text,
         "not a readable STEP file: " + path + " (entity " + label(n) + ": " + why + ")");
  };
  struct Step
  {
    int              entity;
    std::vector<int> next;
    std::size_t      at = 0;
  };
  std::vector<char> state(static_cast<std::size_t>(count) + 1, 0); // 1 being walked, 2 done
  std::vector<Step> walk;
  auto              enter = [&](int n)
  {
    if (!failure[static_cast<std::size_t>(n)].empty())
      refuse(n, failure[static_cast<std::size_t>(n)]);
    // A curve on a surface whose parameter-space representation the reader left without a curve.
    if (const Handle(StepGeom_Pcurve) pcurve = Handle(StepGeom_Pcurve)::DownCast(model->Value(n)))
    {
      const Handle(StepRepr_DefinitionalRepresentation) space = pcurve->ReferenceToCurve();
      if (space.IsNull() || space->NbItems() < 1 || space->ItemsValue(1).IsNull() ||
          !space->ItemsValue(1)->IsKind(STANDARD_TYPE(StepGeom_Curve)))
        refuse(n, "its parameter-space curve is missing");
    }
    state[static_cast<std::size_t>(n)] = 1;
    Step       step{n, {}};
    const bool representation = model->Value(n)->IsKind(STANDARD_TYPE(StepRepr_Representation));
    for (Interface_EntityIterator it = graph.Shareds(model->Value(n)); it.More(); it.Next())
      if (const int m = model->Number(it.Value()); m > 0 && m <= count)
        if (!representation || !it.Value()->IsKind(STANDARD_TYPE(StepRepr_RepresentationItem)) ||
            it.Value()->IsKind(STANDARD_TYPE(StepGeom_GeometricRepresentationItem)) ||
            it.Value()->IsKind(STANDARD_TYPE(StepShape_TopologicalRepresentationItem)) ||
            it.Value()->IsKind(STANDARD_TYPE(StepRepr_MappedItem)))
          step.next.push_back(m);
    walk.push_back(std::move(step));
  };
  for (int root = 1; root <= count; ++root)
  {
    if (state[static_cast<std::size_t>(root)] != 0 ||
        !model->Value(root)->IsKind(STANDARD_TYPE(StepShape_ShapeRepresentation)) ||
        model->Value(root)->IsKind(STANDARD_TYPE(StepShape_ShapeDimensionRepresentation)))
      continue;
    enter(root);
    while (!walk.empty())
    {
      Step& top = walk.back();
      if (top.at == top.next.size())
      {
        state[static_cast<std::size_t>(top.entity)] = 2;
        walk.pop_back();
        continue;
      }
      const int m = top.next[top.at++];
      if (state[static_cast<std::size_t>(m)] == 1)
        refuse(m, "it refers back to itself through its references");
      if (state[static_cast<std::size_t>(m)] == 0)
        enter(m);
    }
  }
}

// The names the file gives its faces (ADVANCED_FACE('name', ...)), with the faces they became.
void collectFaceNames(STEPControl_Reader&                                reader,
                      std::vector<std::pair<TopoDS_Shape, std::string>>& faceNames)
{
  const Handle(Transfer_TransientProcess) process =
      reader.WS()->TransferReader()->TransientProcess();
  if (process.IsNull())
    return;
  for (Standard_Integer i = 1; i <= process->NbMapped(); ++i)
  {
    const Handle(StepShape_Face) face = Handle(StepShape_Face)::DownCast(process->Mapped(i));
    if (face.IsNull() || face->Name().IsNull() || face->Name()->Length() == 0)
      continue;
    const TopoDS_Shape result = TransferBRep::ShapeResult(process, process->MapItem(i));
    if (!result.IsNull() && result.ShapeType() == TopAbs_FACE)
      faceNames.emplace_back(result, face->Name()->ToCString());
  }
}

TopoDS_Shape readShape(const std::string& path, ImportFileUnit& fileUnit,
                       std::vector<std::pair<TopoDS_Shape, std::string>>& faceNames)
{
  fileUnit = ImportFileUnit::Millimetre;
  if (!std::filesystem::exists(path))
    Fail(QB_ERROR_bad_argument, "no such file: " + path);
  const std::string ext = extensionOf(path);
  TopoDS_Shape      shape;
  if (ext == ".step" || ext == ".stp")
  {
    // The kernel works in metres; the reader converts from the file's own units into its
    // session unit, which is only set once the reader has set up its controller.
    const HostLogPrinter& log = hostLogPrinter();
    refuseReferenceLoops(path);
    STEPControl_Reader reader;
    Interface_Static::SetCVal("xstep.cascade.unit", "M");
    switch (readStepModel(reader, path))
    {
    case IFSelect_RetDone:
      break;
    case IFSelect_RetVoid:
      Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path + " (it holds no data)");
    case IFSelect_RetError:
      Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path +
                                  because(log, "its data does not follow the STEP syntax"));
    default:
      Fail(QB_ERROR_bad_text,
           "not a readable STEP file: " + path + because(log, "it cannot be read as STEP"));
    }
    refuseFailedShapeEntities(reader, path);
    TColStd_SequenceOfAsciiString lengths, angles, solidAngles;
    reader.FileUnits(lengths, angles, solidAngles);
    for (int i = 1; i <= lengths.Length(); ++i)
    {
      TCollection_AsciiString name = lengths.Value(i);
      name.UpperCase();
      if (name.Search("INCH") > 0)
        fileUnit = ImportFileUnit::Inch;
    }
    reader.TransferRoots();
    shape = reader.OneShape();
    collectFaceNames(reader, faceNames);
    if (shape.IsNull())
      Fail(QB_ERROR_bad_text,
           "the file holds no shape: " + path + because(log, "none of its entities is a shape"));
  }
  else if (ext == ".brep" || ext == ".brp")
  {
    // The same reader as the bodies in part files, with the same check before it.
    hostLogPrinter();
    const std::string text = readFile(path);
    try
    {
      CheckBrepText(text);
    }
    catch (const KernelError& e)
    {
      Fail(QB_ERROR_bad_text, "not a readable BREP file: " + path + " (" + e.message + ")");
    }
    std::istringstream in(text);
    BRep_Builder       builder;
    BRepTools::Read(shape, in, builder);
  }
  else
    Fail(QB_ERROR_bad_argument, "import reads .step, .stp, .brep or .brp files, not " + path);
  if (shape.IsNull())
    Fail(QB_ERROR_bad_text, "the file holds no shape: " + path);
  return shape;
}
} // namespace

int ImportBodies(const std::string& path, std::vector<tag_t>& bodies)
{
  return ImportBodies(path, bodies, nullptr);
}

int ImportBodies(const std::string& path, std::vector<tag_t>& bodies, ImportFileUnit* fileUnit)
{
  return Guard("ImportBodies",
               [&]
               {
                 ImportFileUnit unit = ImportFileUnit::Millimetre;
                 std::vector<std::pair<TopoDS_Shape, std::string>> faceNames;
                 const TopoDS_Shape shape = readShape(path, unit, faceNames);
                 if (fileUnit)
                   *fileUnit = unit;
                 std::vector<TopoDS_Shape> pieces;
                 for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
                   pieces.push_back(it.Current());
                 if (pieces.empty())
                   pieces.push_back(shape);
                 for (const TopoDS_Shape& piece : pieces)
                 {
                   const tag_t body = Registry::Get().NewBody(piece);
                   bodies.push_back(body);
                   for (const auto& [face, name] : faceNames)
                     if (const tag_t tag = Registry::Get().TagOf(body, face); tag != QB_ENTITY_null)
                       SetFaceName(tag, name);
                 }
               });
}

namespace
{
constexpr const char* kFaceNameAttdef = "VORN_KERNEL_FACE_NAME";

// The definition of the name attribute (made on first use); 0 while none is needed.
tag_t faceNameAttdef(bool create)
{
  tag_t def = QB_ENTITY_null;
  QB_ATTDEF_find(kFaceNameAttdef, &def);
  if (def != QB_ENTITY_null || !create)
    return def;
  const int      owners[] = {QB_CLASS_face};
  const int      fields[] = {QB_FIELD_type_string_c};
  QB_ATTDEF_sf_t sf{kFaceNameAttdef, QB_ATTDEF_class_01, 1, owners, 1, fields};
  QB_ATTDEF_create(&sf, &def);
  return def;
}
} // namespace

void SetFaceName(tag_t face, const std::string& name)
{
  const tag_t def     = faceNameAttdef(true);
  int         deleted = 0;
  QB_ENTITY_delete_attribs(face, def, &deleted);
  if (name.empty())
    return;
  tag_t attrib = QB_ENTITY_null;
  if (QB_ATTRIB_create_empty(face, def, &attrib) == 0)
    QB_ATTRIB_set_string(attrib, 0, name.c_str());
}

std::string AskFaceName(tag_t face)
{
  const tag_t def    = faceNameAttdef(false);
  tag_t       attrib = QB_ENTITY_null;
  if (def == QB_ENTITY_null || QB_ENTITY_ask_first_attrib(face, def, &attrib) != 0 ||
      attrib == QB_ENTITY_null)
    return {};
  char* text = nullptr;
  if (QB_ATTRIB_ask_string(attrib, 0, &text) != 0 || text == nullptr)
    return {};
  std::string name(text);
  QB_MEMORY_free(text);
  return name;
}

std::vector<tag_t> FacesNamed(tag_t body, const std::string& name)
{
  std::vector<tag_t> named;
  int                n     = 0;
  QB_FACE_t*         faces = nullptr;
  if (name.empty() || QB_BODY_ask_faces(body, &n, &faces) != 0)
    return named;
  for (int i = 0; i < n; ++i)
    if (AskFaceName(faces[i]) == name)
      named.push_back(faces[i]);
  QB_MEMORY_free(faces);
  return named;
}
} // namespace Vorn::Kernel
