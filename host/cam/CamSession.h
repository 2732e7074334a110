#pragma once
// CAM_session: the manufacturing session the user works in (one at a time, started when the user
// enters manufacturing). It keeps the features that went out of date while their update was
// deferred, so that they can be brought up to date together.
//
// Outdated features are kept by tag in the order they were added, each once; a feature deleted
// meanwhile is skipped. UpdateAllOutdatedFeatures logs each live one to be updated, runs the
// update (each feature's update() does its own work) and empties the list. The deferral flag says
// whether updates wait for the application that updates features in bulk (the caller
// decides; the session only keeps the flag).
//
// The session also names the machining-knowledge library the user works with (MachiningKnowledge,
// owned by the session; it names no library until its path is set).

#include "cam/MachiningKnowledge.h"
#include "sys/Types.h"

#include <vector>

#include "sys/UString.h"

#include <array>
#include <memory>
#include <string>

class CAM_options;
class MOM_POST;

namespace Vorn
{
class DBC;
class QRY;
} // namespace Vorn

// Libraries. The session holds the tool, machine and material libraries the user searches
// (Vorn::DBC, cam/LibraryDatabase.h), the tool query that narrows searches of the tool library, the
// whole-library flag (searches look through every class of the tool library, not only the one
// that holds a reference) and the postprocessor object of the current machine (NULL_TAG for none).
// LoadLibraries reads the three bundled files of a folder: a file that fails to load raises its
// error and leaves every library as it was.
enum CAM_library_kind_t : int
{
  CAM_library_tool     = 0,
  CAM_library_machine  = 1,
  CAM_library_material = 2,
};

// The feature manager's selection holder: the NC features picked in the feature navigator, in
// pick order, duplicates kept. A session has one only once the navigator has opened it.
class CAM_feature_selection
{
public:
  void               Fill(std::vector<tag_t>& out) const { out = m_tags; }
  int                Count() const { return static_cast<int>(m_tags.size()); }
  void               Add(tag_t object) { m_tags.push_back(object); }
  void               Clear() { m_tags.clear(); }

private:
  std::vector<tag_t> m_tags;
};

class CAM_session
{
public:
  CAM_session();
  ~CAM_session();
  // The library of a kind; null when none is loaded.
  Vorn::DBC* AskLibrary(CAM_library_kind_t kind) const;
  Vorn::DBC* AskToolLibrary() const { return AskLibrary(CAM_library_tool); }
  Vorn::DBC* AskMachineLibrary() const { return AskLibrary(CAM_library_machine); }
  Vorn::DBC* AskMaterialLibrary() const { return AskLibrary(CAM_library_material); }
  void       SetLibrary(CAM_library_kind_t kind, std::unique_ptr<Vorn::DBC> library);
  // Reads "tool_library.xml", "machine_library.xml" and "material_library.xml" of the folder
  // (CAM_ask_library_directory() for an empty one).
  void LoadLibraries(const std::string& folder = std::string());
  // The tool query; null when none is set. Setting an empty text removes it; a text not of the
  // query language raises kErrorQuerySyntax and keeps the former query.
  const Vorn::QRY* AskToolQuery() const { return m_toolQuery.get(); }
  void             SetToolQuery(const Vorn::UString& text);
  bool             IsWholeLibrary() const { return m_wholeLibrary; }
  void             SetWholeLibrary(bool whole) { m_wholeLibrary = whole; }
  // The options object with the session's template sets (cam/Templates.h); never null.
  CAM_options* AskOptions() const { return m_options.get(); }
  tag_t        AskCurrentPost() const { return m_currentPost; }
  void         SetCurrentPost(tag_t post) { m_currentPost = post; }
  // The postprocessor definition of the session (cam/Post.h); null until one is installed.
  const MOM_POST* AskPostDefinition() const { return m_postDefinition.get(); }
  void            SetPostDefinition(std::shared_ptr<const MOM_POST> post)
  {
    m_postDefinition = std::move(post);
  }

  void               AddOutdatedFeature(tag_t feature);
  void               UpdateAllOutdatedFeatures();
  std::vector<tag_t> AskOutdatedFeatures() const { return m_outdated; }

  bool IsFeatureUpdateDeferred() const { return m_deferFeatureUpdate; }
  void SetFeatureUpdateDeferred(bool defer) { m_deferFeatureUpdate = defer; }

  // Customer default of feature recognition: blind bores shallower than this many diameters are
  // round pockets (0: every blind bore is a hole).
  double AskRecognitionLengthToDiameterRatio() const { return m_recognitionRatio; }
  void   SetRecognitionLengthToDiameterRatio(double ratio) { m_recognitionRatio = ratio; }

  // The session setting that switches the library's tool cache off (off by default: the cache
  // keeps the record sets of tool classes between generations).
  bool IsToolCacheDisabled() const { return m_toolCacheDisabled; }
  void SetToolCacheDisabled(bool disabled) { m_toolCacheDisabled = disabled; }

  // The feature manager's selection holder; null until OpenFeatureSelection made it.
  CAM_feature_selection* AskFeatureSelection() const { return m_selection.get(); }
  CAM_feature_selection* OpenFeatureSelection();
  // The features the rule language's exits work on while one runs; the exit's caller sets them
  // and empties the list afterwards.
  void                      SetRuleFeatures(std::vector<tag_t> features);
  const std::vector<tag_t>& AskRuleFeatures() const { return m_ruleFeatures; }

  Vorn::Cam::MachiningKnowledge*       AskMachiningKnowledge() { return &m_knowledge; }
  const Vorn::Cam::MachiningKnowledge* AskMachiningKnowledge() const { return &m_knowledge; }

private:
  std::array<std::unique_ptr<Vorn::DBC>, 3> m_libraries;
  std::unique_ptr<Vorn::QRY>                m_toolQuery;
  std::unique_ptr<CAM_options>              m_options;
  bool                                      m_wholeLibrary = false;
  tag_t                                     m_currentPost  = NULL_TAG;
  std::shared_ptr<const MOM_POST>           m_postDefinition;

  std::vector<tag_t>            m_outdated;
  bool                          m_deferFeatureUpdate = false;
  Vorn::Cam::MachiningKnowledge m_knowledge;
  double                                 m_recognitionRatio  = 0.0;
  bool                                   m_toolCacheDisabled = false;
  std::unique_ptr<CAM_feature_selection> m_selection;
  std::vector<tag_t>                     m_ruleFeatures;
};

// The current session; null outside manufacturing.
CAM_session* CAM_session_ask_current();
// Starts a session (ending the current one); answers it.
CAM_session* CAM_session_start();
void         CAM_session_end();
// The current session's tool-cache setting; false outside manufacturing.
bool CAM_env_fbm_disable_toolcache();

// The folder of the bundled CAM data: data/cam beside the folder of the host libraries, which is
// the build tree's and the install tree's layout alike.
std::string CAM_ask_library_directory();

// The host's usage analytics: context values by name and start/stop notifications. This host
// records them in order ("Context=Automatic", "start", "stop", ...) and sends nothing anywhere;
// CAM_usage_records answers the record, CAM_usage_reset clears it.
void                            CAM_usage_set_context(const char* name, const char* value);
void                            CAM_usage_notify_start();
void                            CAM_usage_notify_stop();
const std::vector<std::string>& CAM_usage_records();
void                            CAM_usage_reset();

// The part of the customised dialogs that the CAM dialogs read their layouts from. Loading it
// answers true when this call loaded it (false when it was loaded already); only that caller
// unloads it. Nothing is read in this host.
bool CAM_load_custom_dialog_part();
void CAM_unload_custom_dialog_part();
bool CAM_is_custom_dialog_part_loaded();
