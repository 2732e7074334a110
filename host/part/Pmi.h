#pragma once
// Product and manufacturing information (PMI): annotations of a part and what they are attached
// to, as far as the CAM application reads them.
//
//   smart model (Vorn::SMRT_MODEL)  one annotation; a GD&T feature has sub-features (smart models)
//   PMI object (PMI_object)         the annotation's content; belongs to one smart model
//   display instance                one shown form of a PMI object, with its PMI type code (the
//     (PMI_display_instance)        host's numbering; 42 carries the feature identifier "UFI")
//   group (PMIAOG_group)            ties PMI objects to the model entities they annotate (its
//                                   associated objects: faces, edges, bodies)
//
// All are objects of the part (stored, covered by undo). Associated objects are kept by tag, not
// as references; a kernel face, edge or body gets its object with the group (kernel/SolidEntity.h),
// so a part read back answers the same entity of the body read back under its new tag, and an
// entity gone by the save as null. Lists are answered in the order the links were made.

#include "om/Entity.h"
#include "om/Member.h"

#include <vector>

namespace Vorn
{
class SMRT_MODEL : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::SMRT_MODEL";
  static int                   ThisClassId;
  static OM::AttributeId       m_gdtFeatureAttId, m_subFeaturesAttId;

  bool           m_gdtFeature = false;
  OM::Vla<tag_t> m_subFeatures; // smart models

  // Display instances of all its PMI objects.
  std::vector<tag_t> AskDisplayInstances() const;
};

// A product definition: a smart model that stands for a set of other objects of the part (the
// model views, annotations and geometry it was defined from) and follows their updates.
class SMSP_PD : public SMRT_MODEL
{
public:
  static constexpr const char* kClassName = "SMSP_PD";
  static int                   ThisClassId;
  static OM::AttributeId       m_objectsAttId;

  OM::Vla<tag_t> m_objects;

  // The objects it stands for, in the order given.
  std::vector<tag_t> ask_objects() const;
};
} // namespace Vorn

class PMI_object : public RM_entity
{
public:
  static constexpr const char* kClassName = "PMI_object";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_smartModelAttId;

  tag_t m_smartModel = NULL_TAG;
};

class PMI_display_instance : public RM_entity
{
public:
  static constexpr const char* kClassName = "PMI_display_instance";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_pmiObjectAttId, m_pmiTypeAttId;

  tag_t m_pmiObject = NULL_TAG;
  int   m_pmiType   = 0;
};

namespace Vorn::Annot
{
// A display instance that shows a dimension (a size or a distance of the model it annotates).
class BaseDimension : public PMI_display_instance
{
public:
  static constexpr const char* kClassName = "Vorn::Annot::BaseDimension";
  static int                   ThisClassId;
};
} // namespace Vorn::Annot

class PMIAOG_group : public RM_entity
{
public:
  static constexpr const char* kClassName = "PMIAOG_group";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_associatedAttId, m_pmiObjectsAttId;

  Vorn::OM::Vla<tag_t> m_associated;
  Vorn::OM::Vla<tag_t> m_pmiObjects;
};

// Building (a test or an import fills the tables). part NULL_TAG: the work part.
tag_t PMI_create_smart_model(tag_t part, bool gdtFeature);
void  PMI_add_subfeature(tag_t gdtFeature, tag_t subFeature);
tag_t SMSP_create_pd(tag_t part, const std::vector<tag_t>& objects);
tag_t PMI_create_pmi_object(tag_t smartModel);
tag_t PMI_create_display_instance(tag_t pmiObject, int pmiType);
tag_t PMI_create_dimension(tag_t pmiObject, int pmiType); // a Vorn::Annot::BaseDimension
tag_t PMI_create_group(tag_t part, const std::vector<tag_t>& associatedObjects,
                       const std::vector<tag_t>& pmiObjects);

// Queries.
std::vector<tag_t> PMI_ask_groups_referencing_associated_object(tag_t entity);
bool               PMIAOG_group_has_pmi_objects(tag_t group);
std::vector<tag_t> PMIAOG_group_ask_pmi_objects(tag_t group);
tag_t              PMI_ask_pmi_smrt_model(tag_t pmiObject); // NULL_TAG when none
std::vector<tag_t> PMI_ask_smrt_model_pmi_objects(tag_t smartModel);
std::vector<tag_t> PMI_ask_display_instances(tag_t pmiObject);
int                PMI_ask_type(tag_t displayInstance); // -1 for anything else
bool               PMICHK_GDT_is_feature(tag_t smartModel);
std::vector<tag_t> PMICHK_GDT_ask_subfeatures(tag_t smartModel);
