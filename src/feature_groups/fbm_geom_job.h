#pragma once
// What the feature group jobs of the host program share: the setup they work in.
#include "sys/Types.h"

class CAM_session;
class NCGRP;

// The workpiece of the part's setup; the setup is made from the bundled setup template (machine
// coordinate system, workpiece, program) when the part has none.
NCGRP* FBM_geom_ask_job_workpiece(CAM_session& session, tag_t part);
