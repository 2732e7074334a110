#pragma once
// The host program's cut-volume job on a part: the cut volume of every machining feature, as the
// host asks for it, listed in the listing window one line per item:
//
//   <name> type=<type> by=<creator or calculator> bodies=<n> volume=<part units cubed>
//     faces: floor=<n> wall=<n> top=<n> open=<n> closed=<n>   (when the faces carry roles)
//
// NC feature records show their shape (CalculateVolumes: the volume factory's creator); a record
// the factory gives nothing that has floor faces gets the extruded floor volume, which the host
// makes itself; in-process features compute theirs (CreateCutVolume) and add status=<geometry
// status> (0 none made, 1 made, 2 machined before, 3 made without the 3D-grid workpiece asked
// for), by naming the calculator the request went to; operations get the bodies
// their tool path sweeps. by names the creator or calculator, "stored" for volumes the part
// already held, "-" when nothing could make one. The bodies of features stay with them, so a saved
// part keeps them; those of operations are measured and deleted.
//
// An entry with a C name, looked up by the host program after it loaded the library. Failures of
// the host or the kernel are reported to the host's error system and answered as -1.

extern "C"
{
  // Items listed; -1 on a failure.
  int MF_compute_cut_volumes(unsigned part);
  // The machining features of the part that hold one of the faces go to the drilling operation,
  // each as a hole it drills (an in-process hole feature of the operation). The number of holes
  // made; -1 on a failure or for an operation that is no drilling operation.
  int MF_drill_features_on_faces(unsigned operation, const unsigned* faces, int count);
}
