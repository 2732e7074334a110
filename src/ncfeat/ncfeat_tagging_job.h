#pragma once
// The tagging job the host program runs on a part: every face of the part's bodies that a user
// tagged with the user attribute "CAM_FEATURE_NAME" becomes a machining feature of that type
// (StandardFeatureFactory::MakeFeature), and the part's machining features are listed in the
// listing window as the host shows them: name, type, status, source, origin and direction (part
// units), attributes and faces.
//
// Entries with C names, looked up by the host program after it loaded the library. Failures of
// the host or the kernel are reported to the host's error system and answered as -1; nothing is
// half made (a face whose feature cannot be made is left as it was).

namespace Vorn
{
class NCFEAT;
// Lists one record as MF_list_machining_features lists each.
void ListMachiningFeatureRecord(const NCFEAT& record);
} // namespace Vorn

extern "C"
{
  // Features made from the tagged faces of the part; -1 on a failure.
  int MF_make_tagged_features(unsigned part);
  // Lists the part's machining features; their number, -1 on a failure.
  int MF_list_machining_features(unsigned part);
}
