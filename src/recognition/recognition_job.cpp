/*
 * Offers C entry points that start the work part's recogniser and run recognition, identification
 * or the older recognition on the solid bodies of a part. Each run makes the part the work part,
 * initialises the recogniser, settles the wanted types, collects the bodies, then names, lists and
 * counts what was found. The first two runs share startRecognizer, which insists on a running
 * engine; the older one does its own start because it can work without. Exceptions stop at each
 * entry point, where they are reported and become -1.
 */
#include "recognition/recognition_job.h"

#include "cam/CamSession.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_tagging_job.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <string>

#include <vector>

namespace
{
// The work part's recogniser with its engine started; null when it cannot run.
Vorn::Cam::FeatureRecognizer* startRecognizer(unsigned part, const char* knowledgeFile)
{
  using namespace Vorn;
  CAM_session* session = CAM_session_ask_current();
  if (session == nullptr)
    session = CAM_session_start();
  // A library already set wins over the file given, and a null file leaves the session as it is.
  // This comes before Initialize so that the engine starts with the chosen library.
  if (knowledgeFile != nullptr && !session->AskMachiningKnowledge()->IsLibrarySet())
    session->AskMachiningKnowledge()->SetSourceFilePath(UString(knowledgeFile));
  // GetFeatureRecognizer takes no part, so the work part has to be set first for the right
  // recogniser to come back.
  Part::Context::SetWorkPart(part);
  // Null covers both cases: no recogniser at all, or one of another class.
  auto* recognizer = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
  if (recognizer == nullptr)
    return nullptr;
  recognizer->Initialize();
  return recognizer->HasEngine() ? recognizer : nullptr;
}
} // namespace

extern "C" int MF_start_feature_recognizer(unsigned part, const char* knowledgeFile)
{
  try
  {
    return startRecognizer(part, knowledgeFile) ? 0 : -1;
  }
  catch (const Vorn::Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    // current_exception has a value only while the handler runs, so the conversion has to happen
    // here.
    Vorn::Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}

extern "C" int MF_recognise_features(unsigned part, const char* knowledgeFile,
                                     const char* const* types, int typeCount)
{
  using namespace Vorn;
  try
  {
    Cam::FeatureRecognizer* recognizer = startRecognizer(part, knowledgeFile);
    if (recognizer == nullptr)
      return -1;
    std::vector<UString> wanted;
    // A count of zero or less never touches types, which may then be null, and selects the default
    // types below.
    for (int i = 0; i < typeCount; ++i)
      wanted.emplace_back(types[i]);
    if (wanted.empty())
    {
      recognizer->GetParametricFeatureTypes(wanted);
      // The stepped holes and pockets have no rule of their own: the engine reads them from its
      // round features.
      wanted.emplace_back("STEP");
    }
    std::vector<tag_t> bodies;
    // A body counts only when its type query succeeds and says solid, so a part with two solid
    // bodies and one sheet body yields two entries.
    for (const tag_t body : Kernel::AskPartBodies(part))
      if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
        bodies.push_back(body);
    // Remembered to tell an empty result from a failed run: with 3 errors before and 4 after, no
    // features gives -1, while 3 and 3 gives 0. If features were found, their number is returned
    // either way.
    const int          reportedBefore = Error::ReportedCount();
    std::vector<tag_t> found;
    recognizer->RecognizeFeatures(static_cast<int>(bodies.size()), bodies.data(), wanted, {}, false,
                                  true, false, UString(), found);
    // Naming comes before listing, so the listed records already have their default names.
    Cam::FeatureUtils::SetDefaultFeatureNames(found);
    // A tag that does not resolve to an NCFEAT is left out of the listing but still counts in the
    // answer.
    for (const tag_t tag : found)
      if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
        ListMachiningFeatureRecord(*record);
    // A run that ended on an error recorded nothing new.
    if (found.empty() && Error::ReportedCount() != reportedBefore)
      return -1;
    return static_cast<int>(found.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}

extern "C" int MF_identify_features(unsigned part, const char* knowledgeFile,
                                    const char* const* types, int typeCount)
{
  using namespace Vorn;
  try
  {
    Cam::FeatureRecognizer* recognizer = startRecognizer(part, knowledgeFile);
    if (recognizer == nullptr)
      return -1;
    std::vector<UString> offered;
    bool                 limited = false;
    // Asked for even when the caller names types, because the offered list is written to the
    // listing window in every run.
    recognizer->GetIdentificationFeatureTypes(false, offered, limited);
    std::string line = limited ? "Identifiable types (limited by the identification list):"
                               : "Identifiable types:";
    for (const UString& type : offered)
      line += " " + type.str();
    base_ListWin_OutputLine(line.c_str());
    std::vector<UString> wanted;
    for (int i = 0; i < typeCount; ++i)
      wanted.emplace_back(types[i]);
    // The fallback is the offered list, so any narrowing by the identification list applies here;
    // types the caller gives are passed on without being compared with it.
    if (wanted.empty())
      wanted = offered;
    std::vector<tag_t> bodies;
    for (const tag_t body : Kernel::AskPartBodies(part))
      if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
        bodies.push_back(body);
    std::vector<tag_t> found;
    recognizer->IdentifyZqFeatures(static_cast<int>(bodies.size()), bodies.data(), wanted, {},
                                   false, true, false, found);
    Cam::FeatureUtils::SetDefaultFeatureNames(found);
    for (const tag_t tag : found)
      if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
        ListMachiningFeatureRecord(*record);
    return static_cast<int>(found.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}

// Takes no knowledge file and leaves the session's library setting alone, since this recognition
// matches against the feature definitions instead.
extern "C" int MF_recognise_legacy_features(unsigned part, const char* const* types, int typeCount)
{
  using namespace Vorn;
  try
  {
    CAM_session* session = CAM_session_ask_current();
    if (session == nullptr)
      CAM_session_start();
    Part::Context::SetWorkPart(part);
    auto* recognizer = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
    if (recognizer == nullptr)
      return -1;
    // The definitions are read when the recogniser starts; the older recognition needs no engine,
    // but it has nothing to match without them.
    const int reportedBefore = Error::ReportedCount();
    // The error count is taken before this call, so an error reported while the definitions are
    // read also turns an empty result into -1.
    recognizer->Initialize();
    if (!recognizer->IsInitialized())
      return -1;
    std::vector<UString> wanted;
    for (int i = 0; i < typeCount; ++i)
      wanted.emplace_back(types[i]);
    // The default names come from the recogniser after its start, when the definitions have been
    // read.
    if (wanted.empty())
      recognizer->GetLegacyFeatureTypes(wanted);
    std::vector<tag_t> bodies;
    for (const tag_t body : Kernel::AskPartBodies(part))
      if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
        bodies.push_back(body);
    std::vector<tag_t> found;
    recognizer->RecognizeZqFeatures(static_cast<int>(bodies.size()), bodies.data(), wanted, {},
                                    false, true, found);
    Cam::FeatureUtils::SetDefaultFeatureNames(found);
    for (const tag_t tag : found)
      if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
        ListMachiningFeatureRecord(*record);
    if (found.empty() && Error::ReportedCount() != reportedBefore)
      return -1;
    return static_cast<int>(found.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
