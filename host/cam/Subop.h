#pragma once
// Sub-operations of an operation: the manual moves a user adds to an operation's path (a move to
// a point, a container grouping further moves, a machine control outputting events).
//
// A manual move (Vorn::Cam::ManualMove, a kind of Subop) has a subtype (1 motion, 2 container,
// 3 machine control), a name, and its values in a move-data object (ManualMoveData, a PARAM with
// 6100 the move type and 1600 the event holder of a machine control, a PATH_entity) that also
// keeps the move's custom parameters (CustomParameterData: name, label, kind 0 integer, 1 double,
// 2 string, 3 logical, 4 option, value, default text, options). A container holds further moves
// in order. An operation (and any PARAM whose class has parameter 7000) lists its sub-operations
// under 7000. Everything is an object of the part, owned by what holds it, saved and undone with
// it; a sub-operation removed from its list is logged for deletion and goes at the next update.

#include "cam/Param.h"

#include <vector>

namespace Vorn::Cam
{
inline constexpr int kParamSubops         = 7000;
inline constexpr int kParamMoveEvents     = 1600;
inline constexpr int kManualMoveMotion    = 1;
inline constexpr int kManualMoveContainer = 2;
inline constexpr int kManualMoveControl   = 3;

class CustomParameterData : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::CustomParameterData";
  static int                   ThisClassId;
  static OM::AttributeId       m_labelAttId, m_typeAttId, m_intAttId, m_doubleAttId, m_textAttId,
      m_defaultAttId, m_optionsAttId;
  enum CustomParameterType : int
  {
    Integer = 0,
    Double  = 1,
    String  = 2,
    Boolean = 3,
    Option  = 4
  };

  // A new parameter in the part of owner, owned by it; raises kErrorParamType for a kind outside
  // 0 .. 4 or an empty name.
  static CustomParameterData* Create(OM::Object* owner, const UString& name, const UString& label,
                                     CustomParameterType type);

  UString              GetName() const { return GetUserObjectName(); }
  UString              GetUILabel() const { return m_label; }
  void                 SetUILabel(const UString& label);
  CustomParameterType  GetType() const { return static_cast<CustomParameterType>(m_type); }
  UString              GetDefaultValue() const { return m_default; }
  void                 SetDefaultValue(const UString& value);
  std::vector<UString> GetOptions() const { return m_options; }
  void                 SetOptions(const std::vector<UString>& options);
  // Values: raise kErrorParamType for a value of another kind (an option must be one of the
  // options, a logical 0 or 1).
  int     GetIntValue() const { return m_int; }
  double  GetDoubleValue() const { return m_double; }
  UString GetStringValue() const { return m_text; }
  void    SetValue(int value);
  void    SetValue(double value);
  void    SetValue(const UString& value);

  UString          m_label;
  int              m_type   = 0;
  int              m_int    = 0;
  double           m_double = 0.0;
  UString          m_text;
  UString          m_default;
  OM::Vla<UString> m_options;
};

class ManualMoveData : public ::PARAM
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::ManualMoveData";
  static int                   ThisClassId;
  static OM::AttributeId       m_customAttId;

  std::vector<CustomParameterData*> GetCustomParameters() const;
  bool                              AddCustomParameter(CustomParameterData* parameter);
  // Replaces the move's custom parameters by these, in order, for a move of that type (6100);
  // false (nothing changed) for another type or a null parameter.
  bool SetSubopCustomParametersData(int moveType, const std::vector<CustomParameterData*>& list);

  OM::Vla<tag_t> m_custom;
};

class Subop : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::Subop";
  static int                   ThisClassId;
  static OM::AttributeId       m_subtypeAttId, m_dataAttId, m_subopsAttId;

  int             AskSubtype() const { return m_subtype; }
  bool            IsContainer() const { return m_subtype == kManualMoveContainer; }
  bool            IsMachineControl() const { return m_subtype == kManualMoveControl; }
  ManualMoveData* GetManualMoveData() const;
  // A container's own moves in order (empty for other moves).
  std::vector<Subop*> ask_subop_list() const;
  // Appends to a container; false for another move, null or a move held already.
  bool append_to_subop_list(Subop* move);

  int            m_subtype = kManualMoveMotion;
  tag_t          m_data    = NULL_TAG;
  OM::Vla<tag_t> m_subops;
};

class ManualMove : public Subop
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::ManualMove";
  static int                   ThisClassId;
};

class ManualMoveFactory
{
public:
  // A new move of the subtype (1 .. 3) in the part (the work part for NULL_TAG) with its move
  // data; raises kErrorParamType for another subtype.
  static ManualMove* Create(tag_t part, int subtype);
};

// The sub-operation list of an object (parameter 7000), in order.
std::vector<Subop*> ask_subop_list(const PARAM* holder);
// Appends a move; raises kErrorNoIndex for a class without 7000; false for null or one held.
bool append_to_subop_list(PARAM* holder, Subop* move);
// Takes a move (every move for null) off the list and logs it for deletion; answers how many.
int remove_from_subop_list(PARAM* holder, Subop* move);

void RegisterSubopClasses();
void DefineSubopParameters();
} // namespace Vorn::Cam
