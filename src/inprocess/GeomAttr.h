#pragma once
// GeomAttr: named attributes of kernel faces with one field each (an integer, a Unicode text or
// a direction), the kernel side of the tool sweeps' face labels and the tool axis a swept face was
// made along ("Tool axis of motion").
//
// A definition is found by name, or made on first use: owned by faces only, one field of the
// type asked for, kernel class 07 for a direction and 06 otherwise. A face holds at most one
// attribute of a definition: writing replaces what the face had, so a label written again reads
// back as written. Readers answer 0, an empty text or the zero vector for a face without one.
//
// Bad arguments (no face, no name, an integer 0, an empty text) are reported through the host's
// assertion facility and write nothing (false). The cut-volume subsystem's tool-path calculator
// writes the tool axis through the writer this module registers with it when it is loaded.

#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <string>

namespace GeomAttr
{
int                 GetIntAttributeValue(tag_t qbFace, const std::string& strAttributName);
Vorn::UString       GetUStringAttributeValue(tag_t qbFace, const std::string& strAttributName);
Vorn::Math::Vector3 GetVectorAttributeValue(tag_t qbFace, const std::string& strAttributName);
bool SetIntAttributeValue(tag_t qbFace, const std::string& strAttributName, int nAttributValue);
bool SetUStringAttributeValue(tag_t qbFace, const std::string& strAttributName,
                              const Vorn::UString& strAttributValue);
bool SetVectorAttributeValue(tag_t qbFace, const std::string& strAttributName,
                             const Vorn::Math::Vector3& vecAttributValue);
// Deletes the face's attributes of the definition (made when missing); the kernel's code.
int DeleteAttributes(tag_t qbFace, const std::string& strAttributName, int fieldType);

// Hands the vector writer to the cut-volume subsystem (done at load; again is harmless).
void RegisterWithVolumes();
} // namespace GeomAttr
