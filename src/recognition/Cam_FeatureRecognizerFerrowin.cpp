// Holes of parts made from another CAD product's file: such a part has no modelling history, but
// the product's data file (named by the part's interoperability attributes) describes its holes.

#include "engine/DBC.h"
#include "interop/InteropPart.h"
#include "interop/ProductXml.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT_ferrowin.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/MessageBox.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Vorn::Cam
{
namespace
{
constexpr const char kFerrowin[]       = "Ferrowin";
constexpr const char kOtherProduct[]   = "Turvo";
constexpr const char kMissingFileKey[] = "Manufacturing_FeatureIdentification_FerrowinFileNotFound";

using Factory = std::function<NCFEAT_ferrowin*(tag_t, tag_t, const qorxml_api::Object*)>;

struct HoleKind
{
  const char* text;
  const char* type;
  Factory     make;
};

const std::vector<HoleKind>& holeKinds()
{
  using F = NCFEAT_ferrowinFactory;
  auto hole =
      [](NCFEAT_ferrowin* (*make)(tag_t, tag_t, const qorxml_api::Object*, bool), bool threaded)
  {
    return [make, threaded](tag_t part, tag_t body, const qorxml_api::Object* element)
    { return make(part, body, element, threaded); };
  };
  static const std::vector<HoleKind> kinds = {
      {"Simple Hole", "SIMPLE_HOLE", hole(&F::SimpleHole, false)},
      {"CounterBore Hole", "COUNTER_BORE_HOLE", hole(&F::CounterBoreHole, false)},
      {"CounterSink Hole", "COUNTER_SUNK_HOLE", hole(&F::CounterSunkHole, false)},
      {"CounterDrill Hole", "COUNTER_DRILL_HOLE", hole(&F::CounterDrillHole, false)},
      {"Threaded", "SYMBOLIC_THREAD", &F::SymbolicThread},
      {"Threaded Simple Hole", "THREADED_SIMPLE_HOLE", hole(&F::SimpleHole, true)},
      {"Threaded CounterBore Hole", "THREADED_COUNTER_BORE_HOLE", hole(&F::CounterBoreHole, true)},
      {"Threaded CounterSink Hole", "THREADED_COUNTER_SUNK_HOLE", hole(&F::CounterSunkHole, true)},
      {"Threaded CounterDrill Hole", "THREADED_COUNTER_DRILL_HOLE",
       hole(&F::CounterDrillHole, true)},
  };
  return kinds;
}

const HoleKind* holeKind(const UString& text)
{
  for (const HoleKind& kind : holeKinds())
    if (text.equal_i(UString(kind.text)))
      return &kind;
  return nullptr;
}

tag_t prototypeOf(tag_t body)
{
  return OCC_is_occurrence(body) ? OCC_ask_prototype_of_occ(body) : body;
}

UString partAttribute(tag_t part, int kind)
{
  UString value;
  Interop::Part::AskAttribute(part, kind, value);
  return value;
}

// The source file of the part, an existing regular file; a missing one is reported in the
// user's warning box. Nothing else (a folder, a device) is opened.
std::optional<std::string> sourceFile(tag_t part)
{
  const std::string path = partAttribute(part, Interop::Part::kSourceFile).str();
  if (path.empty())
    return std::nullopt;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec))
    return path;
  const char* title = System::L10N::Localize("Cam_FeatureRecognizer", "FindFeaturesWarning",
                                             "Find Features Warning", nullptr, nullptr);
  const char* text  = System::L10N::Localize(
       "Cam_FeatureRecognizer", kMissingFileKey,
       "The file %s does not exist.\nPlease respecify this file in the Assembly Navigator if you "
        "want to identify features from this file.",
       nullptr, nullptr);
  UC_show_user_controlled_message(1, kMissingFileKey, UString(title),
                                  UString::Format(text, path.c_str()));
  return std::nullopt;
}

// Every "value" of every "Type" of every "HoleFeature" of every "FeatureDescriptions".
void walkHoles(const TURVO_document_s*                                               document,
               const std::function<void(const qorxml_api::Object*, const UString&)>& visit)
{
  const KTQORXML_vtbl_t* xml  = KTQORXML_ask_pvtbl();
  const auto*            root = xml->ask_root(document);
  if (!root)
    return;
  auto children = [xml](const qorxml_api::Object* element, const char* name)
  {
    int                  count = 0;
    qorxml_api::Object** list  = nullptr;
    xml->ask_children(element, name, &count, &list);
    std::vector<const qorxml_api::Object*> out(list, list + count);
    xml->free(list);
    return out;
  };
  for (const auto* container : children(root, "FeatureDescriptions"))
    for (const auto* hole : children(container, "HoleFeature"))
      for (const auto* type : children(hole, "Type"))
        if (char* value = xml->ask_attribute(type, "value"))
        {
          const UString text(value);
          xml->free(value);
          if (!text.empty())
            visit(hole, text);
        }
}

// Opens the file, walks it and closes it, also when a host service raises on the way; the error
// is raised again after the file is closed. False when the reader gives no document.
bool readFile(const std::string&                                                    path,
              const std::function<void(const qorxml_api::Object*, const UString&)>& visit)
{
  const TURVO_vtbl_t* reader = TURVO_ask_pvtbl();
  reader->initialise();
  TURVO_document_s* document = nullptr;
  try
  {
    document = reader->open(path.c_str());
  }
  catch (const Error::Exception& error)
  {
    // A file the reader cannot take gives no document, and the user is told why: its hole
    // features would otherwise just be missing.
    error.Report();
  }
  if (!document)
    return false;
  try
  {
    walkHoles(document, visit);
  }
  catch (...)
  {
    reader->close(document);
    throw;
  }
  reader->close(document);
  return true;
}
} // namespace

bool FeatureRecognizer::IsFerrowinBody(tag_t object)
{
  tag_t part = PART_ask_part_of_object(object);
  if (OCC_is_occurrence(object))
    if (const tag_t prototypePart = PART_ask_part_of_object(OCC_ask_prototype_of_occ(object));
        Interop::Part::IsInteropPart(prototypePart))
      part = prototypePart;
  return part != NULL_TAG && Interop::Part::IsInteropPart(part) &&
         partAttribute(part, Interop::Part::kProduct).equal_i(UString(kFerrowin));
}

void FeatureRecognizer::GetFwModelFeatureTypes(tag_t body, std::vector<UString>& types) const
{
  DBC_REQUIRE(IsFerrowinBody(body), "IsFerrowinBody(body)");
  const tag_t part = PART_ask_part_of_object(prototypeOf(body));
  if (partAttribute(part, Interop::Part::kSourceFile).empty() ||
      partAttribute(part, Interop::Part::kProduct).equal_i(UString(kOtherProduct)))
    return;
  const std::optional<std::string> path = sourceFile(part);
  if (!path)
    return;
  readFile(*path,
           [&types](const qorxml_api::Object*, const UString& text)
           {
             const HoleKind* kind = holeKind(text);
             const UString   type = kind ? UString(kind->type) : text;
             if (std::find(types.begin(), types.end(), type) == types.end())
               types.push_back(type);
           });
}

void FeatureRecognizer::IdentifyFwFeatures(tag_t body, std::vector<tag_t>& found)
{
  DBC_REQUIRE(IsFerrowinBody(body), "IsFerrowinBody(body)");
  const tag_t workPart = Part::Context::GetCoreWorkPartTag();
  const tag_t ownPart  = PART_ask_part_of_object(body);
  const tag_t part     = PART_ask_part_of_object(prototypeOf(body));
  // Records are made in the part of the data, with the work part changed quietly for the time.
  Part::Context::SetWorkPart(part);
  QB_MARK_t mark = 0;
  QB_MARK_create(&mark);
  std::optional<Error::Exception> error;
  try
  {
    if (const std::optional<std::string> path = sourceFile(part))
    {
      auto keep = [&](const qorxml_api::Object* hole, const UString& text)
      {
        const HoleKind* kind = holeKind(text);
        if (!kind)
          return;
        NCFEAT_ferrowin* record = kind->make(ownPart, body, hole);
        if (!record)
          return;
        const UString name   = record->GetName();
        const bool    wanted = std::any_of(m_searchTypes.begin(), m_searchTypes.end(),
                                           [&name](const UString& t) { return t == name; });
        if (wanted && IsValidFeature(record, found))
          found.push_back(record->Tag());
        else
          UPDATE_log_object_to_delete(record);
      };
      // A file the reader refused was reported; it gives no features.
      readFile(*path, keep);
    }
  }
  catch (const Error::Exception& e)
  {
    error = e;
  }
  QB_MARK_goto(mark);
  QB_MARK_delete(mark);
  Part::Context::SetWorkPart(workPart);
  UPDATE_do_update_hidden();
  if (error)
    throw *error;
}
} // namespace Vorn::Cam
