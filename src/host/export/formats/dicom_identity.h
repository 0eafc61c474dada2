// The UIDs of a run's DICOM objects, made from what identifies them and nothing of the host's
// layout: a series from its folder below the root, its number, its images' names below the root
// and contents, the study's record and the settings it is written with; a study from its record
// and its series; an instance (dicom_writer.cpp) from everything its file says. So the same
// export gives the same UIDs again, a tree copied elsewhere keeps them, and any change to what a
// file says gives it new ones.
#pragma once

#include <span>
#include <string>

#include "host/export/formats/source_image.h"
#include "host/export/formats/study_identity.h"

namespace yomitas::exporting {

// The digest of an image's bytes that a series is named with.
ContentDigest contentDigest(std::span<const uint8_t> samples);

// The study's UID (the one given, or one made), its Study ID, its Patient ID and its series' UIDs.
StudyIdentity identifyStudy(const StudyPlan& plan, const ExportSettings& settings);

// This program's own Implementation Class UID and Version Name, for the files' meta group.
std::string implementationClassUid();
std::string implementationVersionName();

}  // namespace yomitas::exporting
