#pragma once
// "ZQ4TZO.GetDynamicCustomization": the engine classes that the CAM session's tools, cycles,
// geometry groups, machines, materials, operations or user-defined events map to, as the
// machining-knowledge editor customises them. The command keeps an engine of its own, started on
// the creation data (an engine repository text, loaded from a temporary file of the host's that
// only this user can read and that goes with the command). The request is one of the seven
// elements
//   <Customization type="Cutter"/>    library tools       <Customization type="Cycle"/>
//   <Customization type="Geometry"/>  geometry groups     <Customization type="Machine"/>
//   <Customization type="Material"/>                      <Customization type="Operation"/>
//   <Customization type="UDE"/>       user-defined events
// byte for byte (no blank before "/>"); Execute imports that kind into the command's engine and
// the response is the engine repository saved as text, which loads into an engine again.

#include "editor/Cam_ITzoCommand.h"

#include <cstdint>
#include <memory>

namespace Vorn::Cam
{
class FbmEngine;

class TzoCustomCommand : public ITzoCommand
{
public:
  enum ImportType : std::int32_t
  {
    OTHER     = 0,
    CUTTER    = 1,
    CYCLE     = 2,
    GEOMETRY  = 3,
    MACHINE   = 4,
    MATERIAL  = 5,
    OPERATION = 6,
    UDE       = 7
  };

  TzoCustomCommand();
  ~TzoCustomCommand() override;
  TzoCustomCommand(const TzoCustomCommand&)            = delete;
  TzoCustomCommand& operator=(const TzoCustomCommand&) = delete;

  // Writes the data into a temporary file reserved for it, starts the command's engine and loads
  // the file into its repository. False, with nothing kept (engine and file gone), when the file
  // cannot be had or written or the repository refuses the text (its reason in the developer
  // log). A host error while starting (no kit) is reported, the command cleared, and the error
  // raised again.
  bool Initialize(const UString& data);

  bool    CanExecute(const UString& request) override;
  bool    Execute() override;
  UString GetResponse() override;

  // The temporary file the command holds; empty when none.
  const UString& GetTemporaryFilePath() const { return m_tempFilePath; }

private:
  void clear();

  std::unique_ptr<FbmEngine> m_fbmEngine;
  UString                    m_tempFilePath;
  ImportType                 m_currentImportType = OTHER;
};
} // namespace Vorn::Cam
