#pragma once
// The machining-knowledge editor's command creator: one per session, made on first use, that
// makes, keeps and deletes the editor's commands by name and owns them. The editor's order of use:
// GetInstance, CreateCommand, GetCommand, then on the command CanExecute, Execute, GetResponse,
// and finally DeleteCommand and ReleaseInstance. The editor calls from the host's one thread; the
// creator takes no lock.
//
// Command names and what they make:
//   "ZQ4TZO.GetDynamicCustomization"                          TzoCustomCommand on the data
//   "ZQ4TZO.GetOperationDescr", "ZQ4TZO.GetObjectDescr"       GetObjectDescrCommand
//   "ZQ4TZO.GetOperationParameters", "ZQ4TZO.GetObjectParameters"
//                                                             GetSetObjectParametersCommand, get
//   "ZQ4TZO.SetOperationParameters", "ZQ4TZO.SetObjectParameters"
//                                                             GetSetObjectParametersCommand, set

#include "editor/Cam_ITzoCommand.h"

#include <map>

namespace Vorn::Cam
{
class TzoCommandCreator
{
public:
  static TzoCommandCreator* GetInstance();
  // Deletes the creator with its commands; false when there was none.
  static bool ReleaseInstance();

  // False when a command of the name exists (the first stays), for a name outside the table
  // (nothing stored; a contract report at checking level 1 and above) and when the dynamic
  // customisation cannot start on the data. A host error of its start is raised again, the
  // command deleted. The data is used only by the dynamic customisation.
  bool CreateCommand(const UString& name, const UString& data);
  // Null for an empty name or a name without a command.
  ITzoCommand* GetCommand(const UString& name) const;
  // False when no command has the name.
  bool DeleteCommand(const UString& name);

  virtual ~TzoCommandCreator();
  TzoCommandCreator(const TzoCommandCreator&)            = delete;
  TzoCommandCreator& operator=(const TzoCommandCreator&) = delete;

private:
  TzoCommandCreator() = default;

  std::map<UString, ITzoCommand*, UString::BytewiseComparator> m_commands;
};
} // namespace Vorn::Cam
