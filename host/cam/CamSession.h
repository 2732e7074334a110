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

class CAM_session
{
public:
  void               AddOutdatedFeature(tag_t feature);
  void               UpdateAllOutdatedFeatures();
  std::vector<tag_t> AskOutdatedFeatures() const { return m_outdated; }

  bool IsFeatureUpdateDeferred() const { return m_deferFeatureUpdate; }
  void SetFeatureUpdateDeferred(bool defer) { m_deferFeatureUpdate = defer; }

  Vorn::Cam::MachiningKnowledge*       AskMachiningKnowledge() { return &m_knowledge; }
  const Vorn::Cam::MachiningKnowledge* AskMachiningKnowledge() const { return &m_knowledge; }

private:
  std::vector<tag_t>            m_outdated;
  bool                          m_deferFeatureUpdate = false;
  Vorn::Cam::MachiningKnowledge m_knowledge;
};

// The current session; null outside manufacturing.
CAM_session* CAM_session_ask_current();
// Starts a session (ending the current one); answers it.
CAM_session* CAM_session_start();
void         CAM_session_end();
