#pragma once
// Vorn::Cam::CustomizationDump: what the session's CAM objects offer to knowledge rules, written
// as text for the writers of machining-knowledge libraries.
//
// The dump lists the user-defined events and cycles of the session's postprocessor (a class per
// event or cycle with its fields and their types), the non-cutting-move data of the operation
// templates, and every operation and geometry-group template of the session's template type with
// its fields and values ("CLASS.KEY = VALUE"). How much it writes follows the debug level of the
// debug object it writes through: at level 0 only what rules can read and set; at level 1 also
// fields whose type rules cannot use ("(type)"), hidden fields and fields kept from rules; at
// level 2 also fields templates do not keep and fields only the system writes. Every line goes
// through the debug object's Print at level 0. It changes nothing in the part or the session;
// a host error on the way ends the dump early and is reported.
//
// Values written between double quotes have '"' and '\' escaped with '\', so a quote in a text
// cannot end the value early for whoever reads the listing.

#include "sys/Types.h"

#include <map>
#include <string>

class PARAM;
class MOM_POST;

namespace Vorn::Cam
{
class FeatureProcessDebugInternal;

class CustomizationDump
{
public:
  // Field key -> type text, and field key -> value text, each in ascending key order.
  using TypeMap  = std::map<std::string, std::string>;
  using ValueMap = std::map<std::string, std::string>;
  using Debug    = FeatureProcessDebugInternal;

  // Nothing without a current CAM session or without its template manager.
  static void DumpCustomization(const Debug* debug);

  static void DescribeParameters(const Debug* debug, const PARAM* object, const std::string& prefix,
                                 TypeMap& types, ValueMap& values);
  static void DescribeUdeParameters(const Debug* debug, const MOM_POST* post,
                                    const std::string& event, TypeMap& types);
  static void DescribeCycleParameters(const Debug* debug, const MOM_POST* post,
                                      const std::string& cycle, TypeMap& types);
  // Each answers whether it made a text.
  static bool DescribeCutLevels(const Debug* debug, const PARAM* object, std::string& text);
  static bool DescribeKbeFormula(const Debug* debug, const PARAM* object, int index,
                                 std::string& text);
  static bool DescribeTagValue(const Debug* debug, tag_t tag, std::string& text);
  static bool DescribePathEvents(const Debug* debug, tag_t tag, std::string& text);

  static void PrintClass(const Debug* debug, const std::string& className, const TypeMap& types);
  static void PrintObject(const Debug* debug, const std::string& typeName,
                          const std::string& subtypeName, const std::string& className, int subtype,
                          const std::string& typeLabel, const ValueMap& values);

  // Every character that is not a letter or digit becomes '_'.
  static std::string IdentifierForm(const std::string& name);
  // The text between double quotes, '"' and '\' escaped.
  static std::string Quoted(const std::string& text);
};
} // namespace Vorn::Cam
